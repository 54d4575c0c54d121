// The Tovex's restart after a device change: the scanner's connection is checked, and a scanner
// that came back after it was gone gets its device re-opened and the low-level driver behind the
// virtual scanner restarted, by the notice or by the next scan's set-up, whichever comes first.
#include <atomic>
#include <mutex>

#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "settings/profile/SetupProfileC.h"

namespace {

// Whether the scanner was connected at the last check; connected when the library loads, so
// that the first notice with the scanner present does nothing. Every driver of the process
// checks and changes it in one step.
std::atomic<bool> g_bVobScannerConnected{true};

// The command lock for a scope: no command of another thread runs while the device is re-opened.
class CommandLockScope {
public:
    explicit CommandLockScope(SDK_DRIVERC& driver) : m_Driver(driver) {
        WriteDriverLog("ScsiPreExec start");
        m_Driver.EnterScsiCommand();
        WriteDriverLog("ScsiPreExec end");
    }
    ~CommandLockScope() {
        WriteDriverLog("ScsiPostExec start");
        m_Driver.LeaveScsiCommand();
        WriteDriverLog("ScsiPostExec end");
    }
    CommandLockScope(const CommandLockScope&) = delete;
    CommandLockScope& operator=(const CommandLockScope&) = delete;

private:
    SDK_DRIVERC& m_Driver;
};

}  // namespace

void SDK_VobC::ResetConnectionCheck() {
    g_bVobScannerConnected = true;
}

void SDK_VobC::RestartDriver() {
    // Nothing is re-opened under a running batch, nor while a scan sets up (its set-up holds the
    // restart lock). A notice that comes meanwhile (the cable pulled as a sheet is fed, or
    // plugged in again as the next batch starts) is not lost: the connection counts as unknown,
    // and the next set-up or the next notice that finds the scanner re-opens it.
    std::unique_lock<std::mutex> noScanStarts(DeviceRestartLock(), std::try_to_lock);
    if (!noScanStarts.owns_lock() || IsScanThreadRunning()) {
        WriteDriverLog("RestartDriver deferred (scanning)");
        g_bVobScannerConnected = false;
        return;
    }
    ReopenIfScannerIsBack();
}

void SDK_VobC::FindDeviceAgain() {
    // Connected, or never lost: the scan goes on with the device it has.
    if (g_bVobScannerConnected)
        return;
    WriteDriverLog("RestartDriver at scan set-up");
    try {
        ReopenIfScannerIsBack();
    } catch (...) {
        // The scan's own commands then report the scanner that is not there.
        g_bVobScannerConnected = false;
    }
}

void SDK_VobC::ReopenIfScannerIsBack() {
    if (!CheckScannerConnection(0, nullptr)) {
        WriteDriverLog("RestartDriver disconnect");
        g_bVobScannerConnected = false;
        return;
    }
    // Only the first check that finds it after a disconnect re-opens.
    if (g_bVobScannerConnected.exchange(true))
        return;
    WriteDriverLog("RestartDriver connect start");
    try {
        {
            CommandLockScope hold(*this);
            char connection[257] = {};
            SetupProfile().GetSetupProfileString(GetModuleBaseNameText(), "Connection", "",
                                                 connection, sizeof connection);
            Uninitialize();
            Close();
            Initialize(0);
            Open(connection);
            // The device opened anew has no scan under way and none of its parameters set:
            // the batch the pull ended could not tell it, and the next batch sets it up afresh.
            // A stop the panel reported while the scanner was gone is over with it too.
            AllReset(0, ScannerStateMask::All);
            m_Panel.m_bPanelStopRequest = false;
            // The next request for the device list walks the devices again.
            Config_1.MakeStale();
        }
        // The virtual scanner takes its own lock and passes commands back to the driver, which
        // take the command lock: it is restarted only after the lock is left (order: virtual
        // scanner, then driver).
        const int restarted = m_VirtualScan.m_Binding.RestartLLD();
        WriteDriverLog(restarted != 0 ? "RestartDriver success" : "RestartDriver failed");
    } catch (LONG code) {
        DriverLogPrintf("RestartDriver fail %d", static_cast<int>(code));
        // The next device change tries again.
        g_bVobScannerConnected = false;
    }
}
