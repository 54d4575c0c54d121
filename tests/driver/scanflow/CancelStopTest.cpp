// Cancel and stop: a stop while the batch finish runs is skipped (also from another thread); a
// stop during a batch latches the stop key and, with scan-ahead, sends STOP BATCH (its failure
// passes out); the stop hook's body with scan-ahead stops the feeding and has the batch finish
// erase; a cancel always ends with PIX_ERR_CANCEL after the reset, whatever the reset answers;
// while the driver ends, the page-start and read steps turn into the cancel hook.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "DriverLogCapture.h"
#include "ScanStepsDriver.h"
#include "support/ParameterNames.h"

namespace {

class CancelStop : public MakerDriverTest {};

// The batch finish runs on the scan thread; the application's stop request meanwhile is not
// recorded, and one after the finish is.
TEST_F(CancelStop, AStopWhileTheBatchFinishRunsIsSkipped) {
    ScanStepsDriver driver;
    DriverLogCapture log;
    std::promise<void> finishing;
    std::promise<void> release;
    std::thread scanThread([&] {
        BatchFinishGuard guard(driver.ScanStepsOfBatch());
        finishing.set_value();
        release.get_future().wait();
    });
    finishing.get_future().wait();
    driver.SetScanStop();
    release.set_value();
    scanThread.join();
    EXPECT_TRUE(log.HasLine("Set SetScanStop is skipped because m_bScanBatchFinish"));
    EXPECT_FALSE(driver.IsScanStopped());
    EXPECT_FALSE(driver.ScanStepsOfBatch().m_bScanBatchFinish);
    driver.SetScanStop();
    EXPECT_TRUE(driver.IsScanStopped());
    EXPECT_TRUE(log.HasLine("Set SetScanStop End"));
}

struct StopCase {
    const char* title;
    bool scanning;
    bool scanAhead;
    const char* stateLine;
    int stopBatches;
    std::vector<bool> latches;
};

void PrintTo(const StopCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class StopRequest : public CancelStop, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRequest, IsRecordedAndReachesTheScannerOnlyDuringAScanAheadBatch) {
    ScanStepsDriver driver;
    DriverLogCapture log;
    driver.SetScanThreadRunning(GetParam().scanning);
    driver.m_Panel.m_bScanAheadOn = GetParam().scanAhead;
    driver.SetScanStop();
    driver.SetScanThreadRunning(false);
    EXPECT_TRUE(driver.IsScanStopped());
    EXPECT_TRUE(log.HasLine(GetParam().stateLine));
    EXPECT_EQ(driver.stopBatches, GetParam().stopBatches);
    EXPECT_EQ(driver.latches, GetParam().latches);
    EXPECT_FALSE(driver.ScanStepsOfBatch().m_bEraseAtBatchFinish);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StopRequest,
    ::testing::Values(
        StopCase{"no batch", false, false, "m_bScanning = false", 0, {}},
        StopCase{"no batch with scan-ahead set", false, true, "m_bScanning = false", 0, {}},
        StopCase{"a batch", true, false, "m_bScanning = true", 0, {true}},
        StopCase{"a scan-ahead batch", true, true, "m_bScanning = true", 1, {true}}),
    tovex::test::TitleName());

// STOP BATCH reaches the scanner twice for one stop (the request and the hook's body), the stop
// key is latched and cleared again, and the batch finish is asked to erase.
TEST_F(CancelStop, TheStopHookInAScanAheadBatchStopsTheFeedingAndAsksForTheErase) {
    ScanStepsDriver driver;
    DriverLogCapture log;
    driver.SetScanThreadRunning(true);
    driver.m_Panel.m_bScanAheadOn = true;
    driver._ScanStop(0x31);
    driver.SetScanThreadRunning(false);
    EXPECT_EQ(driver.stopBatches, 2);
    EXPECT_EQ(driver.latches, (std::vector<bool>{true, false}));
    EXPECT_TRUE(driver.ScanStepsOfBatch().m_bEraseAtBatchFinish);
    EXPECT_TRUE(driver.IsScanStopped());
    EXPECT_TRUE(log.HasLine("ScanStop Start"));
    EXPECT_TRUE(log.HasLine("ScanStop End"));
}

TEST_F(CancelStop, TheStopHookWithoutScanAheadOnlyRecordsTheStop) {
    ScanStepsDriver driver;
    driver.SetScanThreadRunning(true);
    driver._ScanStop(0);
    driver.SetScanThreadRunning(false);
    EXPECT_EQ(driver.stopBatches, 0);
    EXPECT_EQ(driver.latches, std::vector<bool>{true});
    EXPECT_FALSE(driver.ScanStepsOfBatch().m_bEraseAtBatchFinish);
    EXPECT_TRUE(driver.IsScanStopped());
}

// The failure passes out after the stop was recorded.
TEST_F(CancelStop, AFailingStopBatchPassesOut) {
    ScanStepsDriver driver;
    DriverLogCapture log;
    driver.SetScanThreadRunning(true);
    driver.m_Panel.m_bScanAheadOn = true;
    driver.stopBatchError = -4426;
    ExpectIsisFailure(-4426, [&] { driver.SetScanStop(); });
    driver.SetScanThreadRunning(false);
    EXPECT_TRUE(driver.IsScanStopped());
    EXPECT_TRUE(driver.latches.empty());
    EXPECT_FALSE(log.HasLine("Set SetScanStop End"));
    driver.ClearScanRequests();
}

struct CancelCase {
    const char* title;
    LONG scannerResetError;
    LONG variableResetError;
    int variableResets;
};

void PrintTo(const CancelCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class CancelHook : public CancelStop, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelHook, ResetsTheScanAndAlwaysEndsWithCancel) {
    ScanStepsDriver driver;
    DriverLogCapture log;
    driver.scannerResetError = GetParam().scannerResetError;
    driver.variableResetError = GetParam().variableResetError;
    ExpectIsisFailure(PIX_ERR_CANCEL, [&] { driver._ScanCancel(0x10); });
    EXPECT_EQ(driver.scannerResets, 1);
    EXPECT_EQ(driver.variableResets, GetParam().variableResets);
    EXPECT_TRUE(log.HasLine("ScanCancel Start"));
    EXPECT_TRUE(log.HasLine("ScanCancel End"));
    EXPECT_EQ(log.CountLinesWith(" : throw -4526"), 1);
}

INSTANTIATE_TEST_SUITE_P(Resets, CancelHook,
                         ::testing::Values(CancelCase{"the reset succeeds", 0, 0, 1},
                                           CancelCase{"the scanner does not answer", -4400, 0, 1},
                                           CancelCase{"the variables fail", 0, PIX_ERR_SOFTWARE,
                                                      1}),
                         tovex::test::TitleName());

TEST_F(CancelStop, TheCancelRequestIsLoggedAroundTheFrameworksFlag) {
    ScanStepsDriver driver;
    DriverLogCapture log;
    driver.SetScanCancel();
    EXPECT_TRUE(driver.IsScanCancelled());
    EXPECT_TRUE(log.HasLine("Set ScanCancel Start"));
    EXPECT_TRUE(log.HasLine("Set ScanCancel End"));
    driver.ClearScanRequests();
}

// Only while the driver ends; the cancel hook gets the argument the hooks kept.
TEST_F(CancelStop, TheDriversEndTurnsPageStartAndReadIntoTheCancel) {
    ScanStepsDriver driver;
    DriverLogCapture log;
    driver.m_ScanSteps.m_dwCancelArgument = 0x21;
    driver.MeasureAheadonpagescanByScanPageStart();
    driver.MeasureAheadonpagescanByScanReadData();
    EXPECT_TRUE(driver.cancels.empty());
    driver.m_Lifecycle.m_bTerminating = true;
    driver.MeasureAheadonpagescanByScanPageStart();
    driver.MeasureAheadonpagescanByScanReadData();
    driver.m_Lifecycle.m_bTerminating = false;
    EXPECT_EQ(driver.cancels, (std::vector<DWORD>{0x21, 0x21}));
    EXPECT_TRUE(log.HasLine("MeasureAheadonpagescanByScanPageStart PIX_ERR_CANCEL"));
    EXPECT_TRUE(log.HasLine("MeasureAheadonpagescanByScanReadData PIX_ERR_CANCEL"));
}

}  // namespace
