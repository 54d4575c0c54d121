// Test support: the settings of a fresh machine, and the fixture driver with its factory.
#include "FrameworkTestSupport.h"

#include "driverbase/DriverFactory.h"
#include "SettingsFile.h"

// Lets a test choose how the fixture driver fails: static switches are read when a dialog, the
// feeder question or CreateDriverObject runs. They outlive the driver object, so a test that sets
// one must reset it.
void FreshRoot::WriteSetting(const char* section, const char* key, const char* value) {
    ASSERT_TRUE(SDKWriteProfileString(section, key, value));
}

LONG FixtureDriver::aboutDialogThrows = 0;
LONG FixtureDriver::pageLoadedThrows = 0;
bool FixtureDriver::factoryFails = false;

const SDKCapabilityPair* FixtureDriver::GetCapabilityTable() {
    // Static, because callers keep only the pointer; the zero pair ends section 150.
    static const SDKCapabilityPair table[] = {{-1, 150}, {0, 0}};
    return table;
}

LONG FixtureDriver::DoAboutDialog(HWND) {
    if (aboutDialogThrows != 0) {
        throw aboutDialogThrows;
    }
    return 0;
}

LONG FixtureDriver::DoMoreDialog(HWND) {
    // -1 means that no tag was being watched.
    seenInDialog = watchedTag != nullptr ? watchedTag->GetLong(0) : -1;
    return 0;
}

bool FixtureDriver::ScanPageLoaded(DWORD) {
    if (pageLoadedThrows != 0) {
        throw pageLoadedThrows;
    }
    return true;
}

SDKDriverBaseC* CreateDriverObject() {
    if (FixtureDriver::factoryFails) {
        throw PIX_ERR_NOMEM;
    }
    return new FixtureDriver();
}
