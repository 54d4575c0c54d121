// The Tovex's restart after a device change: the scanner's connection is checked, and a scanner
// that came back after it was gone gets its device re-opened and the low-level driver behind the
// virtual scanner restarted.
#include <atomic>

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
    // Nothing is re-opened under a running batch. A notice that comes meanwhile (the cable
    // pulled as a sheet is fed) is not lost: the connection counts as unknown, and the next
    // notice that finds the scanner restarts it; otherwise a scanner plugged in again after the
    // batch would never be opened anew.
    if (IsScanThreadRunning()) {
        WriteDriverLog("RestartDriver deferred (scanning)");
        g_bVobScannerConnected = false;
        return;
    }
    if (!CheckScannerConnection(0, nullptr)) {
        WriteDriverLog("RestartDriver disconnect");
        g_bVobScannerConnected = false;
        return;
    }
    // Only the first notice after a disconnect restarts.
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
