// Panel keys during a scan: a stop key stays pending until the page-load step (-4401) or ends
// the scan-ahead (ScanStop, or -4526 when the application cancels); a batch partition or the
// separation key starts a new document only when separation is allowed; the cancel sequence
// goes on when the scanner does not answer; the keep-alive timer is one per driver.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "tovex/clock.h"
#include "tovex/ui_testing.h"
#include "tovex/wait_testing.h"

namespace {

// The scan panel and the scanner's panel answer the bits the test scripts, once each.
class PanelKeysDriver : public TestMakerDriver {
public:
    PanelKeysDriver() : TestMakerDriver(TestModel()) {}

    LONG GetScanPanelState(LONG flag) override {
        stateFlags.push_back(flag);
        return std::exchange(panelBits, 0);
    }
    LONG PollPanelEvent(LONG) override { return std::exchange(polledBits, 0); }
    void SetPanelCounter(LONG count) override { counters.push_back(count); }
    void SetPanelState(LONG state, LONG) override { states.push_back(state); }
    void ScanStop(DWORD argument) override { stops.push_back(argument); }
    void InitializeScanner() override { throw PIX_ERR_SOFTWARE - 1; }
    void InitializeVariable() override { ++variableResets; }
    void SendSettingsToPanel(LONG, LONG flags) override { panelSends.push_back(flags); }
    LONG TestUnitReady() override {
        ++readyTests;
        return 0;
    }
    bool IsSeparationAllowed() override {
        return allowSeparation ? *allowSeparation : TestMakerDriver::IsSeparationAllowed();
    }
    void SetScanCancelFlag(bool cancel) { m_Batch.m_bScanCancel = cancel; }
    void SetScanThreadRunning(bool running) { m_Batch.m_bScanThreadRunning = running; }

    std::optional<bool> allowSeparation;
    LONG panelBits = 0;
    LONG polledBits = 0;
    std::vector<LONG> stateFlags;
    std::vector<LONG> counters;
    std::vector<LONG> states;
    std::vector<DWORD> stops;
    std::vector<LONG> panelSends;
    int variableResets = 0;
    int readyTests = 0;
};

class PanelKeys : public MakerDriverTest {
protected:
    PanelKeysDriver& Started() {
        auto made = std::make_unique<PanelKeysDriver>();
        PanelKeysDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        return started;
    }
};

TEST_F(PanelKeys, AStopKeyStaysPendingUntilThePageLoadStep) {
    PanelKeysDriver& keys = Started();
    keys.panelBits = 0x20000;
    keys.CheckPanelStop(1);
    EXPECT_TRUE(keys.m_Panel.m_bPanelStopRequest);
    keys.CheckPanelStop(5);
    EXPECT_TRUE(keys.m_Panel.m_bPanelStopRequest);
    ExpectIsisFailure(PIX_ERR_NOPAGE, [&] { keys.CheckPanelStop(2); });
    EXPECT_FALSE(keys.m_Panel.m_bPanelStopRequest);
    // Acted on once: the next page-load step goes on.
    keys.CheckPanelStop(2);
    EXPECT_TRUE(keys.stops.empty());
    keys.ApplicationClose();
}

TEST_F(PanelKeys, AStopDuringScanAheadStopsTheScanOrFailsWhenTheApplicationCancels) {
    PanelKeysDriver& keys = Started();
    keys.m_Panel.m_bScanAheadOn = true;
    keys.m_Panel.m_dwScanStopArgument = 0x31;
    keys.polledBits = 0x20000 | 0x10000;
    keys.CheckPanelStop(1);
    EXPECT_EQ(keys.stops, std::vector<DWORD>{0x31});
    EXPECT_FALSE(keys.m_Panel.m_bPanelStopRequest);
    EXPECT_TRUE(keys.m_Panel.m_bPanelStartKey);
    keys.SetScanCancelFlag(true);
    keys.panelBits = 0x20000;
    ExpectIsisFailure(PIX_ERR_CANCEL, [&] { keys.CheckPanelStop(2); });
    EXPECT_FALSE(keys.m_Panel.m_bPanelStopRequest);
    EXPECT_EQ(keys.stops.size(), 1u);
    keys.SetScanCancelFlag(false);
    keys.ApplicationClose();
}

// While one side of a two-sided sheet is still pending and no scan-ahead runs, the keys are not
// read; the application's cancel still becomes a stop, except at the page-load step.
TEST_F(PanelKeys, KeysAreReadOnlyBetweenSheetsOrDuringScanAhead) {
    PanelKeysDriver& keys = Started();
    keys.m_ScanSupport.m_PageProcessing.SetFrontOnly();
    keys.panelBits = 0x20000;
    keys.CheckPanelStop(2);
    EXPECT_TRUE(keys.stateFlags.empty());
    keys.SetScanCancelFlag(true);
    keys.NoteCancelRequest(2);
    EXPECT_FALSE(keys.m_Panel.m_bPanelStopRequest);
    keys.NoteCancelRequest(1);
    EXPECT_TRUE(keys.m_Panel.m_bPanelStopRequest);
    keys.SetScanCancelFlag(false);
    ExpectIsisFailure(PIX_ERR_NOPAGE, [&] { keys.CheckPanelStop(2); });
    keys.ApplicationClose();
}

// Without batch-separator detection (DetectJobSep 0) a separation never starts a new document,
// also not in scan-dialog mode with one scan-ahead page left.
TEST_F(PanelKeys, SeparationIsAllowedOnlyWithBatchSeparatorDetection) {
    PanelKeysDriver& keys = Started();
    EXPECT_EQ(keys.DetectJobSep.GetLong(0), 0);
    EXPECT_FALSE(keys.IsSeparationAllowed());
    keys.m_Lifecycle.m_bScanDialogMode = true;
    keys.m_ScanFlow.m_lPagesAhead = 1;
    EXPECT_FALSE(keys.IsSeparationAllowed());
    keys.m_Lifecycle.m_bScanDialogMode = false;
    keys.ApplicationClose();
}

// The batch partition needs a feeding other than the standard one.
TEST_F(PanelKeys, ABatchPartitionStartsANewDocumentOnlyWhenSeparationIsAllowed) {
    PanelKeysDriver& keys = Started();
    keys.ManualFeedEx.SetLong(0, 2);
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed);
        if (allowed) {
            keys.allowSeparation = true;
        }
        keys.TagBatchPartition.SetLong(0, 1);
        keys.m_Panel.m_nSeparationCause = 7;
        keys.m_ScanSupport.m_ScannerSeparation.SetNone();
        LONG bits = 0x1234;
        EXPECT_EQ(keys.CheckPanelSeparation(&bits), allowed);
        EXPECT_EQ(keys.m_ScanSupport.m_ScannerSeparation.State(), ScannerSeparation::ThisPage);
        EXPECT_EQ(keys.m_Panel.m_nSeparationCause, allowed ? 2 : 7);
        // The panel is not read and the bits are not written.
        EXPECT_TRUE(keys.stateFlags.empty());
        EXPECT_EQ(bits, 0x1234);
    }
    keys.ApplicationClose();
}

// Batch-separator detection is never offered to an application; the driver's own walks (the
// bulk-setting flag) set it, and a partition then starts a new document.
TEST_F(PanelKeys, ABatchPartitionFollowsBatchSeparatorDetection) {
    PanelKeysDriver& keys = Started();
    keys.ManualFeedEx.SetLong(0, 2);
    keys.SetBulkSetting(true);
    // Partition 1 switches detection on (eject the separator).
    keys.TagBatchPartition.SetLong(0, 1);
    const struct {
        LONG detect;
        bool allowed;
    } cases[] = {{2, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detect);
        keys.DetectJobSep.SetLong(0, c.detect);
        ASSERT_EQ(keys.DetectJobSep.GetLong(0), c.detect);
        ASSERT_EQ(keys.TagBatchPartition.GetLong(0), 1);
        EXPECT_EQ(keys.IsSeparationAllowed(), c.allowed);
        keys.m_Panel.m_nSeparationCause = 7;
        EXPECT_EQ(keys.CheckPanelSeparation(nullptr), c.allowed);
        EXPECT_EQ(keys.m_Panel.m_nSeparationCause, c.allowed ? 2 : 7);
    }
    keys.SetBulkSetting(false);
    // Outside the driver's walks the tag reads its disabled value.
    EXPECT_EQ(keys.DetectJobSep.GetLong(0), 0);
    keys.ApplicationClose();
}

TEST_F(PanelKeys, TheSeparationKeyMarksTheNextPageAndResetsTheCounter) {
    PanelKeysDriver& keys = Started();
    keys.TagBatchPartition.SetLong(0, 0);
    keys.allowSeparation = true;
    keys.panelBits = 0x40000;
    LONG bits = 0x1;
    EXPECT_TRUE(keys.CheckPanelSeparation(&bits));
    EXPECT_EQ(bits, 0x40001);
    EXPECT_EQ(keys.m_Panel.m_nSeparationCause, 1);
    EXPECT_EQ(keys.m_ScanSupport.m_ScannerSeparation.State(), ScannerSeparation::NextPage);
    EXPECT_EQ(keys.counters, std::vector<LONG>{0});
    // Not allowed: this page only, the cause unchanged.
    keys.allowSeparation = false;
    keys.m_Panel.m_nSeparationCause = 0;
    keys.panelBits = 0x40000;
    EXPECT_FALSE(keys.CheckPanelSeparation(nullptr));
    EXPECT_EQ(keys.m_ScanSupport.m_ScannerSeparation.State(), ScannerSeparation::ThisPage);
    EXPECT_EQ(keys.m_Panel.m_nSeparationCause, 0);
    // Without a key: no separation, and null bits are allowed.
    keys.m_ScanSupport.m_ScannerSeparation.SetNone();
    EXPECT_FALSE(keys.CheckPanelSeparation(nullptr));
    EXPECT_EQ(keys.m_ScanSupport.m_ScannerSeparation.State(), ScannerSeparation::None);
    keys.ApplicationClose();
}

TEST_F(PanelKeys, TheCancelSequenceGoesOnWhenTheScannerDoesNotAnswer) {
    PanelKeysDriver& keys = Started();
    DriverLogCapture log;
    keys.ScanCancelCommon();
    EXPECT_TRUE(log.HasLine("ScanCancelCommon InitializeScanner error"));
    EXPECT_TRUE(log.HasLine("ScanCancelCommon End"));
    EXPECT_EQ(keys.variableResets, 2);  // once at the start, once here
    EXPECT_EQ(keys.counters, std::vector<LONG>{0});
    EXPECT_EQ(keys.states, std::vector<LONG>{1});
    EXPECT_EQ(keys.panelSends.back(), 4);
    keys.ApplicationClose();
}

// The error box shows the code's text; without a caption, the framework's string -129.
TEST_F(PanelKeys, TheErrorBoxShowsTheCodesTextUnderTheDefaultCaption) {
    static const SDKDriverString strings[] = {
        {129, "Test Scanner Error"}, {150, "Test Scanner"}, {0, nullptr}};
    SDKSetDriverStrings(strings);
    PanelKeysDriver& keys = Started();
    char text[1024] = {};
    ASSERT_TRUE(keys.GetErrorText(PIX_ERR_NOPAGE, text));
    char caption[1024] = {};
    ASSERT_TRUE(keys.GetString(-129, caption, sizeof caption));
    EXPECT_STREQ(caption, "Test Scanner Error");
    const size_t before = tovex::platform::MessageBoxesShown().size();
    tovex::platform::QueueMessageBoxAnswer(IDRETRY);
    EXPECT_EQ(keys.ShowErrorMessage(nullptr, PIX_ERR_NOPAGE, nullptr, MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(keys.ShowErrorMessage(nullptr, PIX_ERR_NOPAGE, "Scan", MB_OK), IDOK);
    const auto shown = tovex::platform::MessageBoxesShown();
    ASSERT_EQ(shown.size(), before + 2);
    EXPECT_EQ(shown[before].text, text);
    EXPECT_EQ(shown[before].caption, caption);
    EXPECT_EQ(shown[before].type, static_cast<UINT>(MB_RETRYCANCEL));
    EXPECT_EQ(shown[before + 1].caption, "Scan");
    keys.ApplicationClose();
}

// A second start of the running timer restarts it: one period later the scanner is asked once.
TEST_F(PanelKeys, ASecondTimerStartLeavesOneTimer) {
    tovex::platform::AutoAdvancingClock clock;
    PanelKeysDriver& keys = Started();
    keys.SetScanThreadRunning(true);
    const UINT_PTR first = keys.StartKeepAliveTimer(1000);
    const UINT_PTR second = keys.StartKeepAliveTimer(1000);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(keys.m_Panel.m_KeepAliveTimerId, second);
    if (first != second) {
        EXPECT_FALSE(KillTimer(nullptr, first));
    }
    tovex::platform::Clock::Advance(1000);
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
    }
    EXPECT_EQ(keys.readyTests, 1);
    // Run at once when asked.
    keys.StartKeepAliveTimer(1000, true);
    EXPECT_EQ(keys.readyTests, 2);
    keys.SetScanThreadRunning(false);
    keys.ApplicationClose();
    EXPECT_EQ(keys.m_Panel.m_KeepAliveTimerId, 0u);
}

}  // namespace
