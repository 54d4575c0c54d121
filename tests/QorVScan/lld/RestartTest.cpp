// Finding the scanner again: the still-image look-up of the device path (a scripted still-image
// device on port 5) and the driver's restart over the recording library.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lld/CheckScannerConnection.h"
#include "lld/TestLLDLayer.h"
#include "support/ScriptedStillImageDevice.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

using qorvs_test::RecordingLLD;
using qorvs_test::TestLLDLayer;
using tovex::test::MachineTest;
using tovex::test::ScriptedStillImageDevice;

namespace {

// The calls without those of the control thread's timer.
std::string WithoutTimer(const std::string& calls) {
    std::istringstream lines(calls);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line != "GetADFMode(0,0,0,1)" && line != "GetUsbPowerOnStatus()" &&
            line != "ReadPushButton()")
            kept += line + "\n";
    }
    return kept;
}

class RestartTest : public MachineTest {
protected:
    void TearDown() override { CloseSharedWords(); }
};

TEST_F(RestartTest, TheStillImageServiceGivesThePortOfThePresentScanner) {
    char path[256] = {};
    EXPECT_FALSE(CheckScannerConnection(path, sizeof path));  // no scanner
    ScriptedStillImageDevice device(5);
    ASSERT_TRUE(CheckScannerConnection(path, sizeof path));
    EXPECT_STREQ(path, "\\\\.\\usbscan5");
    // The answer must fit the caller's buffer with its terminator.
    char small[8] = {};
    EXPECT_FALSE(CheckScannerConnection(small, sizeof small));
}

TEST_F(RestartTest, AnUnterminatedOrFailedPortNameIsNoPath) {
    ScriptedStillImageDevice device(5);
    char path[256] = {};
    device.AnswerPortName(std::vector<BYTE>(256, 'A'));
    EXPECT_FALSE(CheckScannerConnection(path, sizeof path));
    device.AnswerPortName({}, E_FAIL);
    EXPECT_FALSE(CheckScannerConnection(path, sizeof path));
}

TEST_F(RestartTest, TheDriverFindsTheScannerAgainAfterItWasSwitchedOffAndOn) {
    tovex::platform::AutoAdvancingClock clock;
    RecordingLLD recorder;
    TestLLDLayer layer;
    ASSERT_TRUE(layer.Init());
    // Not ready yet: nothing to restart.
    EXPECT_EQ(layer.RestartDriver(), 1);
    EXPECT_EQ(recorder.TakeCalls(), "");
    recorder.AcceptDevice("\\\\.\\usbscan5");
    ASSERT_TRUE(layer.SetScannerReady());
    recorder.TakeCalls();
    layer.SetScanningError(155);

    {
        ScriptedStillImageDevice device(5);
        EXPECT_EQ(layer.RestartDriver(), 1);
        EXPECT_TRUE(layer.IsScannerReady());
        EXPECT_EQ(layer.ScanningError(), 0);
        EXPECT_EQ(SharedSolenoidWord().Read(), 1U);
        EXPECT_EQ(WithoutTimer(recorder.TakeCalls()),
                  "TerminateDriver()\nFindScannerEx(\\\\.\\usbscan5)\nInitializeDriver()\n"
                  "InitializeScanner()\nGetSensorStatus()\nSwitchSolenoid(0)\n");
    }
    // Without the scanner at the still-image service the restart fails and leaves it not ready,
    // so that the next command looks for it again; a restart then has nothing to do.
    EXPECT_EQ(layer.RestartDriver(), 0);
    EXPECT_FALSE(layer.IsScannerReady());
    EXPECT_EQ(WithoutTimer(recorder.TakeCalls()), "TerminateDriver()\n");
    EXPECT_EQ(layer.RestartDriver(), 1);
    EXPECT_EQ(WithoutTimer(recorder.TakeCalls()), "");
}

}  // namespace
