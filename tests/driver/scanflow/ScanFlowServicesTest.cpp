// The scan flow's common services and hook frame on a started driver whose scanner answers as
// the test scripts it: the scanner's initialisation gives up after ten not-ready answers, the
// state reset works by masks and logs the full clear once, a READ round ends at the page's
// short read and refuses a residue beyond its request, a failing page-loaded check gives the
// device lock back, a cancelled page start is recorded and clears the request, the batch's end
// leaves the keys and the stop by the error that ended it, a page set-up refuses a chute changed
// since the prescan, a page held across a batch start is erased only when the page settings
// changed, and the page set-up's error step decides between waiting for the operator,
// trying again and failing (a table).
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"
#include "commands/ScannerInformation.h"
#include "commands/SenseAnalysis.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "IsisTagNumbers.h"
#include "tovex/wait_testing.h"

namespace {

// A driver whose scanner answers TEST UNIT READY, OBJECT POSITION and the image READ from the
// test's script and whose still-image device records its locks.
class ScriptedScannerDriver : public TestMakerDriver {
public:
    ScriptedScannerDriver() : TestMakerDriver(TestModel()) {}

    LONG TestUnitReady() override {
        ++unitReadyCalls;
        if (readyAnswers.empty())
            return 0;
        const LONG answer = readyAnswers.front();
        readyAnswers.pop_front();
        return answer;
    }
    LONG ObjectPosition(LONG function) override {
        positions.push_back(function);
        if (function == 1 && loadFailure != 0)
            throw loadFailure;
        return 0;
    }
    // Each READ delivers its bytes, the last one short by `residue` bytes.
    LONG ReadImage(BYTE*, LONG, LONG* error) override {
        if (--readsBeforeShortRead > 0)
            return 0;
        m_Commands.m_lResidualByteCount = residue;
        *error = PIX_ERR_SHORT_TRANSFER;
        return 1;
    }
    // The scanner's identification as stored, with the panel option as the test says when it
    // says (the stored record is the process's, which other tests fill).
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool refresh) override {
        ScannerInquiryInfo* answer = TestMakerDriver::Inquiry(info, refresh);
        if (answer != nullptr && panelOption)
            answer->OptionFlagA = *panelOption;
        return answer;
    }
    // The operator's wait answers the scripted keys (the wait itself is the panel's, tested
    // with the model); it is counted.
    LONG PanelFeedingWait(PanelWaitCheck, DWORD, DWORD) override {
        ++feedingWaits;
        return waitKeys;
    }
    void LockStillImageDevice() override { locks.push_back("lock"); }
    void UnlockStillImageDevice() override { locks.push_back("unlock"); }

    using SDKDriverBaseC::m_Batch;

    std::deque<LONG> readyAnswers;
    int unitReadyCalls = 0;
    std::vector<LONG> positions;
    LONG loadFailure = 0;
    int readsBeforeShortRead = 1;
    LONG residue = 0;
    std::vector<std::string> locks;
    LONG waitKeys = 0;
    int feedingWaits = 0;
    std::optional<std::int32_t> panelOption;
};

class ScanFlowServices : public MakerDriverTest {
protected:
    ScriptedScannerDriver& Started() {
        auto made = std::make_unique<ScriptedScannerDriver>();
        ScriptedScannerDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.unitReadyCalls = 0;
        started.positions.clear();
        started.locks.clear();
        return started;
    }
    tovex::platform::AutoAdvancingClock clock;
};

TEST_F(ScanFlowServices, TheScannersInitialisationWaitsForItsReadinessTenTimesAtMost) {
    struct Case {
        const char* name;
        std::deque<LONG> answers;
        int calls;
        DWORD waitedMs;
        LONG thrown;
        std::vector<LONG> positions;
    };
    const std::vector<Case> cases = {
        {"ready at once", {0}, 1, 0, 0, {0}},
        {"ready at the third", {PIX_ERR_NOTREADY, PIX_ERR_NOTREADY, 0}, 3, 200, 0, {0}},
        {"never ready", std::deque<LONG>(12, PIX_ERR_NOTREADY), 10, 1000, 0, {}},
        {"a jam", {-4426}, 1, 0, -4426, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedScannerDriver& maker = Started();
        maker.readyAnswers = test.answers;
        maker.m_Commands.m_ScannerState.bScan = true;
        const DWORD before = GetTickCount();
        LONG thrown = 0;
        try {
            maker.InitializeScanner();
        } catch (LONG code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, test.thrown);
        EXPECT_EQ(maker.unitReadyCalls, test.calls);
        EXPECT_EQ(GetTickCount() - before, test.waitedMs);
        EXPECT_EQ(maker.positions, test.positions);
        // Only a ready scanner has its state cleared.
        EXPECT_EQ(maker.m_Commands.m_ScannerState.bScan, test.positions.empty());
        driver.reset();
    }
}

TEST_F(ScanFlowServices, TheStateResetSetsAndClearsByMaskAndLogsTheFullClearOnce) {
    ScriptedScannerDriver& maker = Started();
    DriverLogCapture log;
    maker.AllReset(ScannerStateMask::Scan | ScannerStateMask::ParameterSet, 0);
    EXPECT_TRUE(maker.m_Commands.m_ScannerState.bScan);
    EXPECT_TRUE(maker.m_Commands.m_ScannerState.IsSet(ScannerStateMask::ParameterSet));
    EXPECT_FALSE(maker.m_Commands.m_ScannerState.IsSet(ScannerStateMask::PreScanDoneYes));
    maker.AllReset(ScannerStateMask::PreScanDoneYes, ScannerStateMask::ParameterSet);
    EXPECT_FALSE(maker.m_Commands.m_ScannerState.IsSet(ScannerStateMask::ParameterSet));
    EXPECT_TRUE(maker.m_Commands.m_ScannerState.IsSet(ScannerStateMask::PreScanDoneYes));
    EXPECT_EQ(log.CountLinesWith("****AllReset State****"), 0);
    maker.AllReset(0, ScannerStateMask::All);
    EXPECT_FALSE(maker.m_Commands.m_ScannerState.bScan);
    EXPECT_EQ(maker.m_Commands.m_ScannerState.wFlags, 0);
    EXPECT_EQ(log.CountLinesWith("****AllReset State****"), 1);
}

TEST_F(ScanFlowServices, AReadRoundEndsAtTheShortReadAndRefusesAResidueBeyondItsRequest) {
    struct Case {
        const char* name;
        int reads;
        LONG residue;
        bool failed;
        LONG error;
        DWORD size;
    };
    // Reads of 4096 bytes at most, 10000 asked for.
    const std::vector<Case> cases = {
        {"the page goes on", 4, 0, false, 0, 10000},
        {"the page ends in the second read", 2, 96, true, PIX_ERR_SHORT_TRANSFER, 8096},
        {"a residue of the whole read", 1, 4096, true, PIX_ERR_SHORT_TRANSFER, 0},
        {"a residue beyond the read", 2, 5000, true, PIX_ERR_SOFTWARE, 4096},
        {"a negative residue", 1, -1, true, PIX_ERR_SOFTWARE, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedScannerDriver& maker = Started();
        maker.m_Commands.m_MaxTransferBytes = 4096;
        maker.readsBeforeShortRead = test.reads;
        maker.residue = test.residue;
        std::unique_ptr<SDKMsgDataBaseC> block(SDKMsgDataVarC::Create(16384));
        ASSERT_NE(block, nullptr);
        LONG error = 0;
        EXPECT_EQ(maker.ReadRound(block.get(), 10000, &error, 100), test.failed);
        EXPECT_EQ(error, test.error);
        EXPECT_EQ(block->GetSize(), test.size);
        driver.reset();
    }
}

// A page held across a batch start (the blank skip read the next sheet while the application
// asked whether a page is loaded) stays for the batch when the page settings are as they were;
// a change of the settings it was scanned with erases it and sets the scanner up again. With
// nothing held nothing is erased or set up, whatever changed.
TEST_F(ScanFlowServices, AHeldPageIsErasedAtTheNextPageOnlyWhenItsSettingsChanged) {
    struct Case {
        const char* name;
        bool held;
        void (*change)(ScriptedScannerDriver&);
        bool erased;
    };
    const std::vector<Case> cases = {
        {"nothing changed", true, [](ScriptedScannerDriver&) {}, false},
        {"another resolution", true,
         [](ScriptedScannerDriver& d) { d.XResolution.SetRational(0, SDKRatC(200, 1)); }, true},
        {"another length", true,
         [](ScriptedScannerDriver& d) {
             d.ImageLengthInch.SetRational(0, d.ImageLengthInch.GetRational(0) - SDKRatC(1, 2));
         },
         true},
        {"hole removal on", true, [](ScriptedScannerDriver& d) { d.TagDeleteHole.SetLong(0, 1); },
         true},
        {"nothing held, another resolution", false,
         [](ScriptedScannerDriver& d) { d.XResolution.SetRational(0, SDKRatC(200, 1)); }, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedScannerDriver& maker = Started();
        maker.XResolution.SetRational(0, SDKRatC(100, 1));
        // The settings the held page is scanned with, seen while nothing is held yet.
        EXPECT_EQ(maker.ResetIfParametersChanged(), 1);
        ASSERT_TRUE(maker.positions.empty());
        PageImageBuffer& front = maker.m_ScanSupport.m_pPageFrontImageBuffer;
        const std::vector<BYTE> bytes(64, 0x5A);
        if (test.held) {
            front.Buffer().Write(bytes.data(), static_cast<DWORD>(bytes.size()), true);
            front.SetPagePresent(true);
        }
        test.change(maker);
        maker.ResetIfParametersChanged();
        EXPECT_EQ(front.IsPagePresent(), test.held && !test.erased);
        EXPECT_EQ(front.Buffer().GetSize(), test.held && !test.erased ? bytes.size() : 0u);
        // The scanner set up again: its readiness asked, the paper withdrawn.
        EXPECT_EQ(maker.positions, test.erased ? std::vector<LONG>{0} : std::vector<LONG>{});
        driver.reset();
    }
}

TEST_F(ScanFlowServices, AFailingPageLoadedCheckGivesTheDeviceLockBack) {
    ScriptedScannerDriver& maker = Started();
    maker.loadFailure = -4426;
    LONG thrown = 0;
    try {
        maker.ScanPageLoaded(0);
    } catch (LONG code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, -4426);
    ASSERT_FALSE(maker.locks.empty());
    EXPECT_EQ(maker.locks.back(), "unlock");
    // The check's lock is not held any more: the next one takes the device again.
    const std::size_t before = maker.locks.size();
    maker.QorDeviceLock();
    EXPECT_EQ(maker.locks.size(), before + 1);
    EXPECT_EQ(maker.locks.back(), "lock");
    maker.QorDeviceUnlock();
    EXPECT_EQ(maker.m_ScanFlow.m_ScanHookBusy.load(), 0u);
    EXPECT_FALSE(maker.m_ScanFlow.m_bInScanPageLoaded);
    // The batch's window table goes with the failure.
    EXPECT_FALSE(maker.m_ScanFlow.m_lpBatchScanSize);
}

TEST_F(ScanFlowServices, ACancelledPageStartIsTheLastErrorAndTheNextBatchStartsUncancelled) {
    ScriptedScannerDriver& maker = Started();
    maker.m_Batch.m_bScanCancel = true;
    LONG thrown = 0;
    try {
        maker.ScanPageStart(0);
    } catch (LONG code) {
        thrown = code;
    }
    EXPECT_EQ(thrown, PIX_ERR_CANCEL);
    EXPECT_EQ(maker.m_ScanFlow.m_lLastScanError, PIX_ERR_CANCEL);
    EXPECT_FALSE(maker.m_Batch.m_bScanCancel);
    EXPECT_EQ(maker.m_ScanFlow.m_ScanHookBusy.load(), 0u);
}

// What the batch's end leaves of the keys and the stop by the error that ended it: after no
// page every key and the stop request are cleared; after a scanner's error the next stop press
// is owed to clearing it; after a cancel nothing is owed.
TEST_F(ScanFlowServices, TheBatchsEndClearsTheKeysAfterNoPageAndOwesAStopAfterAnError) {
    struct Case {
        const char* name;
        LONG lastError;
        bool stopAfter;  // the stop request stays
        bool owed;       // the next stop press clears the scanner's error
    };
    const Case cases[] = {
        {"no page", PIX_ERR_NOPAGE, false, false},
        {"a jam", -4426, true, true},
        {"a cancel", PIX_ERR_CANCEL, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedScannerDriver& maker = Started();
        maker.m_Commands.m_bStartKeyPressed = true;
        maker.m_Commands.m_bStopKeyPressed = true;
        maker.m_Commands.m_bStopKeyPending = true;
        maker.m_Batch.m_bScanStop = true;
        maker.m_ScanFlow.m_lLastScanError = test.lastError;
        maker.ScanBatchFinish(0);
        // The application hears the batch's DetectJobSep, and nothing else.
        std::unique_ptr<SDKMsgC> told(maker.ScanQueue().GetBuffer(0, nullptr, 0));
        ASSERT_TRUE(told);
        ASSERT_EQ(told->GetType(), SDK_MSG_TAG_LONG);
        EXPECT_EQ(static_cast<SDKMsgTagLongC&>(*told).GetTag(), IsisTag::DetectJobSep);
        EXPECT_TRUE(maker.ScanQueue().IsEmpty());
        EXPECT_EQ(maker.m_Batch.m_bScanStop.load(), test.stopAfter);
        EXPECT_EQ(maker.m_ScanFlow.m_bStopKeyOwedToError.load(), test.owed);
        const bool keysLeft = maker.m_Commands.m_bStartKeyPressed ||
                              maker.m_Commands.m_bStopKeyPressed ||
                              maker.m_Commands.m_bStopKeyPending;
        EXPECT_EQ(keysLeft, test.lastError != PIX_ERR_NOPAGE);
        // Both waits of the scan flow are free for the next batch.
        EXPECT_FALSE(maker.m_ScanSupport.m_NoPageTimer.IsRunning());
        EXPECT_FALSE(maker.m_Panel.m_ManualFeedPanelWait.IsRunning());
        EXPECT_EQ(maker.m_ScanFlow.m_ScanHookBusy.load(), 0u);
        driver.reset();
    }
}

// The chute as the prescan pages saw it: a page set up after the prescan with the chute changed
// since is refused with -4801 and the watch starts anew; unchanged, the page goes on.
TEST_F(ScanFlowServices, APageSetUpAfterThePrescanRefusesAChangedChute) {
    struct Case {
        const char* name;
        bool seenOpen;  // the chute as the prescan saw it (the scanner's is closed)
        LONG thrown;
        bool watchedAfter;
    };
    const Case cases[] = {
        {"the chute opened during the prescan and is closed now", true, -4801, false},
        {"the chute as it was", false, 0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedScannerDriver& maker = Started();
        ASSERT_EQ(maker.TagPreScan.GetLong(0), 0);
        ASSERT_FALSE(maker.IsBizChuteOpened());
        maker.m_ScanFlow.m_ChuteWatch.SetOnce(test.seenOpen);
        DriverLogCapture log;
        LONG thrown = 0;
        try {
            maker.PageScanSetup(3, false, nullptr);
        } catch (LONG code) {
            thrown = code;
        }
        EXPECT_EQ(thrown, test.thrown);
        EXPECT_EQ(maker.m_ScanFlow.m_ChuteWatch.bSet, test.watchedAfter);
        if (test.thrown != 0)
            EXPECT_EQ(log.CountLinesWith("PageScanCommon(723) : throw -4801"), 1) << log.Text();
        driver.reset();
    }
}

// The page set-up's error step on a scanner without the panel option: what it throws or the
// decision it answers, whether the operator was waited for, and the no-page timer it leaves.
struct ErrorStepRow {
    std::string title;
    LONG error;         // what the feed threw
    LONG manualFeed;    // ManualFeedEx
    bool panel;         // the scan panel object exists
    bool stopKey;       // the stop key was pressed before
    bool timerRunning;  // a no-page wait is still running
    LONG waitKeys;      // what the operator's wait answers
    LONG separation;    // the job separation asked for
    LONG thrown;        // 0: the decision below is answered
    LONG decision;
    int waits;            // operator's waits
    bool timerAfter;      // the no-page timer runs afterwards
    const char* logLine;  // a line the step logs ("" for none)
    LONG code = 3;        // 3 the page start, 2 the page-loaded question
    std::int32_t panelOption = 0;
};

void PrintTo(const ErrorStepRow& row, std::ostream* stream) {
    tovex::test::PrintTitle(row, stream);
}

class ErrorStep : public ScanFlowServices, public ::testing::WithParamInterface<ErrorStepRow> {};

constexpr LONG StartKeys = 0x10000;
constexpr LONG StopKeys = 0x20000;

TEST_P(ErrorStep, DecidesWhetherToWaitRetryOrFail) {
    const ErrorStepRow& row = GetParam();
    ScriptedScannerDriver& maker = Started();
    maker.panelOption = row.panelOption;
    maker.ManualFeedEx.SetLong(0, row.manualFeed);
    ASSERT_EQ(maker.ManualFeedEx.GetLong(0), row.manualFeed);
    QorPanelC* const panel = maker.m_Panel.m_pQorPanel;
    if (!row.panel)
        maker.m_Panel.m_pQorPanel = nullptr;
    else
        ASSERT_NE(panel, nullptr);
    maker.m_Commands.m_bStopKeyPressed = row.stopKey;
    if (row.timerRunning)
        maker.m_ScanSupport.m_NoPageTimer.Set(0, 3);
    maker.waitKeys = row.waitKeys;
    maker.m_ScanFlow.m_lJobSeparationRequest = row.separation;
    DriverLogCapture log;
    LONG thrown = 0;
    LONG decision = -1;
    try {
        decision = maker.ScanErrProc(row.code, row.error);
    } catch (LONG code) {
        thrown = code;
    }
    maker.m_Panel.m_pQorPanel = panel;
    EXPECT_EQ(thrown, row.thrown);
    if (row.thrown == 0)
        EXPECT_EQ(decision, row.decision);
    EXPECT_EQ(maker.feedingWaits, row.waits);
    EXPECT_EQ(maker.m_ScanSupport.m_NoPageTimer.IsRunning(), row.timerAfter);
    if (row.logLine[0] != '\0')
        EXPECT_EQ(log.CountLinesWith(row.logLine), 1) << log.Text();
    // The step never leaves a key behind, and it clears the scanner's state.
    EXPECT_FALSE(maker.m_Commands.m_bStopKeyPressed);
    EXPECT_EQ(maker.m_Commands.m_ScannerState.wFlags, 0);
}

const ErrorStepRow ErrorStepRows[] = {
    {"a cancel from the scanner", -4701, 2, true, false, false, 0, 0, PIX_ERR_CANCEL, 0, 0, false,
     "PageScanCommon(322) : throw -4526"},
    {"a jam passes unchanged", -4426, 2, true, false, false, 0, 0, -4426, 0, 0, false,
     "PageScanCommon(325) : throw -4426"},
    {"no paper without manual feeding", PIX_ERR_NOPAGE, 0, true, false, false, 0, 0, PIX_ERR_NOPAGE,
     0, 0, false, "PageScanCommon(373) : throw -4401"},
    {"no paper without a scan panel", PIX_ERR_NOPAGE, 2, false, false, false, 0, 0, PIX_ERR_NOPAGE,
     0, 0, false, "PageScanCommon(393) : throw -4401"},
    {"no paper again within the no-page time", PIX_ERR_NOPAGE, 2, true, false, true, 0, 0,
     PIX_ERR_NOPAGE, 0, 0, true, "m_NoPageTimer.THROW(PIX_ERR_NOPAGE)"},
    {"the stop key pressed before", PIX_ERR_NOPAGE, 2, true, true, false, 0, 0, PIX_ERR_NOPAGE, 0,
     0, true, "m_NoPageTimer.SetTime()"},
    {"the operator starts", PIX_ERR_NOPAGE, 2, true, false, false, StartKeys, 0, 0, 2, 1, false,
     "TagBatchPartition  -->>"},
    {"the start is withdrawn", PIX_ERR_NOPAGE, 2, true, false, false, 0, 0, 0, 1, 1, false, ""},
    {"the operator stops", PIX_ERR_NOPAGE, 2, true, false, false, StopKeys, 0, PIX_ERR_NOPAGE, 0, 1,
     true, "PageScanCommon(513) : throw -4401"},
    {"a start with a job separation asked", PIX_ERR_NOPAGE, 2, true, false, false, StartKeys, 1, 0,
     3, 1, false, ""},
    // With the panel option a start at the page-loaded question scans that page at once; at the
    // page start it is tried again, and the panel's wait keeps running for the next sheet.
    {"the panel's start at the page-loaded question", PIX_ERR_NOPAGE, 2, true, false, false,
     StartKeys, 0, 0, 0, 1, false, "ScanErrProc catch ManualFeedEx == TAG_MANUALFEED_BUTTON", 2, 1},
    {"the panel's start at the page start", PIX_ERR_NOPAGE, 2, true, false, false, StartKeys, 0, 0,
     2, 1, false, "", 3, 1},
    {"the panel's start with a job separation asked", PIX_ERR_NOPAGE, 2, true, false, false,
     StartKeys, 1, 0, 4, 1, false, "", 2, 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, ErrorStep, ::testing::ValuesIn(ErrorStepRows),
                         tovex::test::TitleName());

}  // namespace
