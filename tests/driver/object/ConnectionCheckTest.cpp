// The connection check over the still-image service: a present device of the model answers
// true and, asked without a name, is written as the settings' Connection ("STI - NNNN") and
// Model; a name answers true only for that device; no device, or no still-image service,
// answers false; the presence check of the ScannerConnected tag writes nothing. The common
// restart logs only the changes of the connection.
#include <gtest/gtest.h>

#include <optional>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "runtime/ModuleBaseName.h"
#include "support/ScriptedStillImageDevice.h"
#include "tovex/module_testing.h"

namespace {

constexpr StiDeviceEntry TovexDevices[] = {{"VARKON Tovex USB", 150, StiBusUsb}, {nullptr, 0, 0}};

class CheckingDriver : public TestMakerDriver {
public:
    CheckingDriver() : TestMakerDriver(TestModel()) {}
    const StiDeviceEntry* GetStiDeviceList() override { return TovexDevices; }
};

std::string SettingText(const char* key) {
    char section[MAX_PATH] = {};
    SDKGetModuleBaseName(section, sizeof section);
    char text[MAX_PATH] = {};
    GetPrivateProfileStringA(section, key, "", text, sizeof text, "setscan.ini");
    return text;
}

// "STI - " and the number after the internal name's backslash.
std::string ConnectionOf(const std::string& internalName) {
    return "STI - " + internalName.substr(internalName.find('\\') + 1);
}

class ConnectionCheck : public MakerDriverTest {};

TEST_F(ConnectionCheck, APresentDeviceIsWrittenAsTheConnection) {
    CheckingDriver checking;
    std::optional<tovex::test::ScriptedStillImageDevice> device(std::in_place);
    const std::string first = ConnectionOf(device->InternalName());
    const std::string second = ConnectionOf(device->InstallAnother());
    ASSERT_TRUE(WritePrivateProfileStringA(checking.GetModuleBaseNameText(), "Connection", "None",
                                           "setscan.ini"));
    EXPECT_TRUE(checking.CheckScannerConnection(0, nullptr));
    EXPECT_EQ(SettingText("Connection"), first);
    EXPECT_EQ(SettingText("Model"), "Test Scanner");
    // A name answers for its own device only.
    EXPECT_TRUE(checking.CheckScannerConnection(0, first.c_str()));
    EXPECT_TRUE(checking.CheckScannerConnection(0, second.c_str()));
    EXPECT_FALSE(checking.CheckScannerConnection(0, "STI - 0042"));
    device.reset();
    DriverLogCapture log;
    EXPECT_FALSE(checking.CheckScannerConnection(0, nullptr));
    EXPECT_FALSE(checking.CheckScannerConnection(0, first.c_str()));
    EXPECT_TRUE(log.HasLine("CheckScannerConnection return 0"));
}

// The ScannerConnected tag's check finds the device as the unnamed check does, and writes
// nothing: reading a tag never changes the stored settings.
TEST_F(ConnectionCheck, ThePresenceCheckWritesNothing) {
    CheckingDriver checking;
    std::optional<tovex::test::ScriptedStillImageDevice> device(std::in_place);
    ASSERT_TRUE(WritePrivateProfileStringA(checking.GetModuleBaseNameText(), "Connection", "None",
                                           "setscan.ini"));
    EXPECT_TRUE(checking.IsScannerPresent());
    EXPECT_EQ(SettingText("Connection"), "None");
    EXPECT_EQ(SettingText("Model"), "");
    device.reset();
    EXPECT_FALSE(checking.IsScannerPresent());
}

TEST_F(ConnectionCheck, WithoutTheStillImageServiceTheCheckIsFalse) {
    CheckingDriver checking;
    tovex::test::ScriptedStillImageDevice device;
    tovex::platform::SetSystemLibraryMissing("sti.dll", true);
    DriverLogCapture log;
    EXPECT_FALSE(checking.CheckScannerConnection(0, nullptr));
    tovex::platform::SetSystemLibraryMissing("sti.dll", false);
    EXPECT_TRUE(log.HasLine("CheckScannerConnection return 0"));
    EXPECT_TRUE(checking.CheckScannerConnection(0, nullptr));
}

TEST_F(ConnectionCheck, TheRestartLogsOnlyChangesOfTheConnection) {
    CheckingDriver checking;
    std::optional<tovex::test::ScriptedStillImageDevice> device(std::in_place);
    checking.RestartDriver();
    DriverLogCapture log;
    checking.RestartDriver();
    EXPECT_EQ(log.CountLinesWith("RestartDriver"), 0);
    device.reset();
    checking.RestartDriver();
    EXPECT_TRUE(log.HasLine("RestartDriver disconnect"));
    device.emplace();
    checking.RestartDriver();
    EXPECT_TRUE(log.HasLine("RestartDriver connect start"));
    EXPECT_TRUE(log.HasLine("RestartDriver success"));
}

}  // namespace
