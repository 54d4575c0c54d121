// The control thread of the low-level layer over the recording library, on the auto-advancing
// clock: finding the scanner, senders with and without the thread, the 300 ms watch, the probe
// of a lost scanner every twelfth tick, and a scan start under the scanning mutex.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lld/LayerFixture.h"
#include "lld/TestLLDLayer.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

using qorvs_test::LayerFixture;
using qorvs_test::RecordingLLD;
using qorvs_test::TestLLDLayer;

namespace {

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A scan body that holds the scan until the test lets it go.
class HeldScanLayer : public TestLLDLayer {
public:
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~HeldScanLayer() override {
        SetEvent(release);
        Terminate();
        CloseHandle(release);
    }

protected:
    void RunScanBody() override {
        TestLLDLayer::RunScanBody();
        WaitForSingleObject(release, INFINITE);
    }
};

class ControlThreadTest : public LayerFixture<HeldScanLayer> {
protected:
    void SetUp() override {
        LayerFixture::SetUp();
        ASSERT_TRUE(layer_->Init());
    }
    void Start() {
        ASSERT_TRUE(layer_->SetScannerReady());
        recorder_->TakeCalls();
    }
};

TEST_F(ControlThreadTest, FindsTheFirstAcceptedScannerNameAndStartsTheThread) {
    recorder_->AcceptDevice("\\\\.\\usbscan5");
    ASSERT_TRUE(layer_->SetScannerReady());
    EXPECT_EQ(recorder_->TakeCalls(),
              "FindScannerEx(\\\\.\\usbscan0)\nFindScannerEx(\\\\.\\usbscan1)\n"
              "FindScannerEx(\\\\.\\usbscan2)\nFindScannerEx(\\\\.\\usbscan3)\n"
              "FindScannerEx(\\\\.\\usbscan4)\nFindScannerEx(\\\\.\\usbscan5)\n"
              "InitializeDriver()\n"
              // The control thread's start: the scanner, its stand-by time and USB power, the
              // feeder, the chute's picture and solenoid, and the keys pressed before it.
              "InitializeScanner()\nTestScanner(32,0,1,12)\nSetUsbPowerOnStatus(0)\n"
              "GetADFMode(1,0,0,1)\nGetSensorStatus()\nSwitchSolenoid(0)\nReadPushButton()\n");
    EXPECT_TRUE(layer_->IsScannerReady());
    EXPECT_NE(layer_->ControlThreadId(), 0U);
}

TEST_F(ControlThreadTest, NoAcceptedNameLeavesTheScannerNotReady) {
    recorder_->AcceptDevice("\\\\.\\usbscan200");
    EXPECT_FALSE(layer_->SetScannerReady());
    EXPECT_EQ(Count(recorder_->TakeCalls(), "FindScannerEx"), 128);
    EXPECT_FALSE(layer_->IsScannerReady());
    EXPECT_EQ(layer_->ControlThreadId(), 0U);
}

TEST_F(ControlThreadTest, ASenderWithoutTheThreadIsRefusedAtOnce) {
    EXPECT_EQ(layer_->GetLLDDataWithMessage(CQorVSLLD::WM_LLD_TEST_SCANNER, 0), -4996);
    Start();
    EXPECT_EQ(layer_->GetLLDDataWithMessage(CQorVSLLD::WM_LLD_TEST_SCANNER, 0), 0);
    layer_->Terminate();
    EXPECT_EQ(layer_->ControlThreadId(), 0U);
    EXPECT_EQ(layer_->GetLLDDataWithMessage(CQorVSLLD::WM_LLD_TEST_SCANNER, 0), -4996);
}

TEST_F(ControlThreadTest, TheTimerWatchesTheFeederAndUsbPowerEveryThreeHundredMilliseconds) {
    Start();
    Sleep(950);
    const std::string calls = recorder_->TakeCalls();
    // Each tick asks the feeder twice: for the length window and for the pick-up roller.
    EXPECT_EQ(Count(calls, "GetADFMode(0,0,0,1)"), 6) << calls;
    EXPECT_EQ(Count(calls, "GetUsbPowerOnStatus()"), 3) << calls;
    EXPECT_EQ(Count(calls, "SetUsbPowerOnStatus"), 0) << calls;

    // USBPower set: the scanner is switched to it once it reports otherwise.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, tovexstatus::kKey, 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD on = 1;
    RegSetValueExA(key, tovexstatus::kUsbPower, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on),
                   sizeof on);
    RegCloseKey(key);
    Sleep(300);
    EXPECT_EQ(Count(recorder_->TakeCalls(), "InitializeScanner()\nSetUsbPowerOnStatus(1)"), 1);
}

TEST_F(ControlThreadTest, AnUnpluggedScannerIsProbedOnEveryTwelfthTick) {
    // The first tick's USB power read fails with the scanner gone.
    recorder_->Answer("GetUsbPowerOnStatus", 0);
    recorder_->Answer("GetADFMode", 0);
    recorder_->Status(155);
    Start();
    const std::string probe = "GetADFMode(0,0,0,0)";
    Sleep(3850);  // the error at 300 ms, then eleven ticks that only count
    EXPECT_EQ(layer_->ScanningError(), 155);
    EXPECT_TRUE(layer_->HasPendingStopKey());
    EXPECT_EQ(Count(recorder_->TakeCalls(), probe), 0);
    Sleep(100);  // the twelfth tick at 3900 ms probes, fails and pauses 500 ms
    EXPECT_EQ(Count(recorder_->TakeCalls(), probe), 1);
    Sleep(4000);  // the next probe at 3900 + 500 + 12 × 300 = 8000 ms
    EXPECT_EQ(Count(recorder_->TakeCalls(), probe), 0);
    recorder_->Answer("GetADFMode", 1);
    recorder_->Answer("GetUsbPowerOnStatus", 1);
    recorder_->Status(0);
    Sleep(100);
    EXPECT_EQ(Count(recorder_->TakeCalls(), probe), 1);
    EXPECT_EQ(layer_->ScanningError(), 0);
    EXPECT_FALSE(layer_->LLD()->IsDeviceLost());
}

TEST_F(ControlThreadTest, AScanStartRunsUnderTheScanningMutexAndRecordsTheStandbyStart) {
    Start();
    ASSERT_TRUE(layer_->StartScanOnControlThread());
    // One page (no BATCH): the test waits 10 s for the mutex, and the scan still holds it.
    EXPECT_TRUE(layer_->IsScanning());
    EXPECT_EQ(layer_->scanBodies.load(), 1);
    const std::string during = recorder_->TakeCalls();
    EXPECT_EQ(during, "");  // no timer while the scan runs
    SetEvent(layer_->release);
    ASSERT_EQ(layer_->GetLLDDataWithMessage(CQorVSLLD::WM_LLD_TEST_SCANNER, 0), 0);
    EXPECT_FALSE(layer_->IsScanning());
    const DWORD now = GetTickCount();
    EXPECT_EQ(
        static_cast<DWORD>(tovexstatus::ReadValue(HKEY_CURRENT_USER, tovexstatus::kStartTime, 0)),
        now);
    EXPECT_EQ(
        static_cast<DWORD>(tovexstatus::ReadValue(HKEY_CURRENT_USER, tovexstatus::kLastTime, 0)),
        now);
}

}  // namespace
