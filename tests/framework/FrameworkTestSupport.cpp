// Test support: fresh roots and the fixture driver with its factory.
#include "FrameworkTestSupport.h"

#include <unistd.h>

#include "driverbase/DriverFactory.h"
#include "tovex/root.h"
#include "ui/SettingsFile.h"

void FreshRoot::SetUp() {
    char pattern[] = "/tmp/framework-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    std::filesystem::create_directories(folder_ / "root");
    std::filesystem::create_directories(folder_ / "runtime");
    std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    tovex::platform::SetRootFolder(folder_ / "root");
    tovex::platform::SetRuntimeFolder(folder_ / "runtime");
}

void FreshRoot::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void FreshRoot::WriteSetting(const char* section, const char* key, const char* value) {
    ASSERT_TRUE(SDKWriteProfileString(section, key, value));
}

LONG FixtureDriver::aboutDialogThrows = 0;
bool FixtureDriver::factoryFails = false;

const SDKCapabilityPair* FixtureDriver::GetCapabilityTable() {
    static const SDKCapabilityPair table[] = {{-1, 150}, {0, 0}};
    return table;
}

LONG FixtureDriver::DoAboutDialog(HWND) {
    if (aboutDialogThrows != 0) {
        throw aboutDialogThrows;
    }
    return 0;
}

SDKDriverBaseC* CreateDriverObject() {
    if (FixtureDriver::factoryFails) {
        throw PIX_ERR_NOMEM;
    }
    return new FixtureDriver();
}
