// The scanner watch (CScannerMonitor.h): presence, attach, release, the key test.
#include "watch/CScannerMonitor.h"

#include "log/LogPrint.h"

namespace vellmon {

// Finds the scanner, takes it through the driver and tests its keys. attach() first asks
// connected() and releases the driver when the scanner is gone. Otherwise it goes through load,
// port name, find, driver and scanner in that order; a failure in one of them leaves m_attached
// false, so the next call starts again.
bool CScannerMonitor::connected() {
    LogPrint("CScannerMonitor::connected() start");
    CDrabnelDll drabnel(m_folder);
    const DWORD code = drabnel.load();
    if (code != 0) {
        LogPrint("ssu.init error 0x%x", static_cast<unsigned>(code));
        return false;
    }
    // The mark is static and outlives a call, so an old one must be cleared before the call-back
    // can set it.
    ScannerFoundMark() = false;
    const int devices = drabnel.StiProbeDeviceList != nullptr
                            ? drabnel.StiProbeDeviceList(device_enum_proc)
                            : static_cast<int>(0x8007007Fu);
    LogPrint("connected device is %d", devices);
    if (ScannerFoundMark()) {
        ScannerFoundMark() = false;
        LogPrint("CScannerMonitor::connected() end connected!!");
        return true;
    }
    LogPrint("CScannerMonitor::connected() end NOT connected)");
    return false;
}

void CScannerMonitor::attach() {
    if (!connected()) {
        release();
        return;
    }
    if (m_attached)
        return;
    // Replacing the pointer destroys a binding left by a failed attempt, which terminates its
    // driver if initialised, before the new one loads.
    m_lld = std::make_unique<CLLDDll>(m_folder);
    if (m_lld->load() != 0)
        return;
    char port[kPortNameSize] = {};
    get_device_port_name(m_instance, port);
    if (port[0] == 0)
        return;
    if (m_lld->FindScannerEx(port) == 0)
        return;
    if (m_lld->InitializeDriver() == 0)
        return;
    // Set before InitializeScanner, so that the binding's destructor still terminates the driver
    // when that step fails.
    m_lld->m_driverInitialized = true;
    if (m_lld->InitializeScanner() == 0)
        return;
    BYTE report[kButtonReportSize] = {};
    m_lld->ReadPushButton(report);  // a press made before the monitor took the scanner
    show_lcd_picture();
    m_attached = true;
}

void CScannerMonitor::release() {
    if (!m_lld)
        return;
    // Clearing the flag keeps the destructor run by reset() from terminating the driver twice;
    // after a failure the destructor tries again.
    if (m_attached && m_lld->TerminateDriver() != 0)
        m_lld->m_driverInitialized = false;
    m_attached = false;
    m_lld.reset();
}

bool CScannerMonitor::button_pressed() {
    if (!m_lld || !m_lld->m_driverInitialized)
        return false;
    BYTE report[kButtonReportSize] = {};
    if (m_lld->ReadPushButton(report) == 0 || report[0] == 0)
        return false;
    // The bit decides whatever else is set: 0x21 in byte 2 still counts as the power key.
    if ((report[2] & kPowerKeyBit) != 0) {
        LogPrint("the power button is pressed.");
        return false;
    }
    LogPrint("the button except power button is pressed.");
    return true;
}

void CScannerMonitor::show_lcd_picture() {
    if (!m_lld)
        return;
    DisplayRecord record{};
    if (!BuildDisplayRecord(m_instance, record))
        return;
    OutputDebugStringA("SetBitmapData start");
    if (m_lld->SetBitmapData(record.data(), static_cast<int>(record.size())) == 0)
        OutputDebugStringA("SetBitmapData failed");
    OutputDebugStringA("SetBitmapData end");
}

}  // namespace vellmon
