// The panel-feeding wait over the headless scan panel: the scanner's keys (scripted polls) and
// the feed after a start (one table), the key left from before the wait, the TWAIN bridge's
// yield call-back, the driver's own reasons to stop waiting (one table), a wait that cannot run,
// and the feed that waits for the operator.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "ModelTestSupport.h"
#include "QorPanelInterface.h"
#include "model/OperationPanel.h"
#include "panel/QorPanelC.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"

namespace {

// The model with the scanner's key polls, the chute, the paper sensor and OBJECT POSITION
// scripted, and the scan panel states it sets recorded.
class FeedVob : public TestVob {
public:
    LONG PollPanelEvent(LONG) override {
        ++polls;
        if (keys.empty())
            return 0;
        return keys[std::min(polls, keys.size()) - 1];
    }
    bool CheckBizChuteOpened() override { return false; }
    bool GetReadPaperCheck() override { return false; }
    LONG ObjectPosition(LONG function) override {
        positions.push_back(function);
        if (positionCodes.empty())
            return 0;
        const LONG code = positionCodes[std::min(positions.size(), positionCodes.size()) - 1];
        if (code != 0)
            throw code;
        return 0;
    }
    void SetPanelState(LONG state, LONG flag) override {
        states.push_back(state);
        SDK_VobC::SetPanelState(state, flag);
    }
    using SDK_DRIVERC::m_Messages;
    using SDKDriverBaseC::m_Batch;
    std::vector<LONG> keys;  // one per poll, the last one stays
    size_t polls = 0;
    std::vector<LONG> positions;
    // The code of each OBJECT POSITION, the last one stays (none: all succeed).
    std::vector<LONG> positionCodes;
    std::vector<LONG> states;
};

class PanelFeeding : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        PanelPollTimer::Instance().Set(nullptr);
    }
    void TearDown() override {
        PanelPollTimer::Instance().Set(nullptr);
        ModelTest::TearDown();
    }
    // Started, with a windowless scan panel unless `window` is false (then the wait cannot
    // run).
    FeedVob& Started(bool windowless = true) {
        auto built = std::make_unique<FeedVob>();
        FeedVob& feed = *built;
        vob = std::move(built);
        feed.m_bFlatbedReported = true;
        feed.ApplicationOpen();
        feed.ApplicationStart();
        if (windowless)
            feed.m_Panel.m_pQorPanel->SetFlags(kPanelWithoutWindow);
        // The start's own commands (its scanner initialisation unloads the path) are not the
        // wait's.
        feed.states.clear();
        feed.positions.clear();
        return feed;
    }
    static LONG Wait(FeedVob& driver) {
        return driver.PanelFeedingWait(&SDK_DRIVERC::PanelStartCheck, 2, 500);
    }
    static LONG NextDocumentPlace(FeedVob& driver) {
        return driver.m_Panel.m_ManualFeedPanelWait.SecondOwner();
    }
};

constexpr LONG StartKey = PanelStartEvent;
constexpr LONG StopKey = PanelStopEvent;
constexpr LONG SeparationKey = PanelSeparationEvent;

struct FeedCase {
    const char* title;
    LONG documentPlace;
    LONG placeAtStart;
    std::vector<LONG> positionCodes;
    std::vector<LONG> keys;
    LONG result;
    std::vector<LONG> positions;
    LONG nextDocumentPlace;
    LONG separation;  // m_ScannerSeparation afterwards
    LONG lastState;   // the scan panel's state at the end
};

class FeedingWaits : public PanelFeeding, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(FeedingWaits, AStartFeedsAndAStopClearsTheRequests) {
    tovex::platform::AutoAdvancingClock clock;
    const FeedCase& entry = GetParam();
    FeedVob& driver = Started();
    driver.DocumentPlace.SetLong(0, entry.documentPlace);
    ASSERT_EQ(driver.DocumentPlace.GetLong(0), entry.documentPlace);
    driver.m_ScanSupport.m_lDocumentPlaceAtStart = entry.placeAtStart;
    driver.TagBatchPartition.SetLong(0, 2);
    driver.positionCodes = entry.positionCodes;
    driver.keys = entry.keys;
    driver.m_ScanSupport.m_ScannerSeparation.SetNextPage();
    EXPECT_EQ(Wait(driver), entry.result);
    EXPECT_EQ(driver.positions, entry.positions);
    EXPECT_EQ(NextDocumentPlace(driver), entry.nextDocumentPlace);
    EXPECT_EQ(driver.m_ScanSupport.m_ScannerSeparation.State(), entry.separation);
    // The panel waited (state 4) and, after a start, shows the state asked for.
    ASSERT_FALSE(driver.states.empty());
    EXPECT_EQ(driver.states.front(), 4);
    EXPECT_EQ(driver.states.back(), entry.lastState);
    EXPECT_FALSE(driver.IsScanCancelled());
    EXPECT_FALSE(driver.IsScanStopped());
    EXPECT_FALSE(driver.IsPanelFeedingWait());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeedingWaits,
    ::testing::Values(
        // The start-wait step feeds on a Start (unless the start's place was the flatbed),
        // then the wait itself; a key still down from before the wait reaches the step (which
        // feeds) but never ends the wait.
        FeedCase{"Start on the flatbed",
                 1,
                 1,
                 {},
                 {0, StartKey},
                 StartKey,
                 {},
                 -1,
                 ScannerSeparation::NextPage,
                 2},
        FeedCase{"Start fed from the feeder",
                 2,
                 2,
                 {},
                 {0, StartKey},
                 StartKey,
                 {1, 1},
                 2,
                 ScannerSeparation::NextPage,
                 2},
        FeedCase{"Start with an empty feeder at the automatic place",
                 0,
                 0,
                 {PIX_ERR_NOPAGE},
                 {0, StartKey},
                 StartKey,
                 {1, 1},
                 1,
                 ScannerSeparation::NextPage,
                 2},
        FeedCase{"Start with an empty feeder at the chosen place is withdrawn",
                 2,
                 2,
                 {0, PIX_ERR_NOPAGE},
                 {0, StartKey},
                 0,
                 {1, 1},
                 -1,
                 ScannerSeparation::None,
                 2},
        FeedCase{"a failing feed leaves the start",
                 2,
                 2,
                 {0, -4408},
                 {0, StartKey},
                 StartKey,
                 {1, 1},
                 -1,
                 ScannerSeparation::NextPage,
                 2},
        FeedCase{"separation key with Start",
                 1,
                 1,
                 {},
                 {0, StartKey | SeparationKey},
                 StartKey | SeparationKey,
                 {},
                 -1,
                 ScannerSeparation::ThisPage,
                 2},
        FeedCase{"Stop", 2, 2, {}, {0, StopKey}, StopKey, {}, -1, ScannerSeparation::None, 4},
        FeedCase{"a key down before the wait is taken only once released",
                 2,
                 2,
                 {},
                 {StartKey, StartKey, 0, StopKey},
                 StopKey,
                 {1},
                 -1,
                 ScannerSeparation::None,
                 4}),
    tovex::test::TitleName());

void PrintTo(const FeedCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

int g_nYields = 0;

LONG WINAPI YieldStopsOnItsSecondCall() {
    return ++g_nYields == 2 ? 1 : 0;
}

TEST_F(PanelFeeding, TheTwainYieldCallBackStopsTheWaitAndIsNotAskedOnTheFirstPass) {
    tovex::platform::AutoAdvancingClock clock;
    FeedVob& driver = Started();
    g_nYields = 0;
    // An address the application hands over whole, as a pointer-sized value.
    driver.TwainYieldProc.SetPointerValue(reinterpret_cast<LONG_PTR>(&YieldStopsOnItsSecondCall));
    EXPECT_EQ(driver.TwainYieldProc.GetPointerValue(),
              reinterpret_cast<LONG_PTR>(&YieldStopsOnItsSecondCall));
    EXPECT_EQ(Wait(driver), StopKey);
    EXPECT_EQ(g_nYields, 2);
    // Pass 1 polled without the call-back, pass 2 after its first answer; pass 3 stopped.
    EXPECT_EQ(driver.polls, 2u);
    EXPECT_TRUE(driver.positions.empty());
    driver.TwainYieldProc.SetPointerValue(0);
}

// What the driver itself tells the wait: a filter thread that ended after its pages leaves the
// operator's key to decide; one that failed, or the driver's end, stops the wait at its first
// pass, though the check's stop comes on every pass (a key still down from before the wait
// would be dropped on each of them). A wait still running after a minute of the test clock is
// cancelled, so that a wait that does not end fails the case instead of hanging it.
struct DriverStateCase {
    const char* title;
    bool filterThreadEnded;
    bool filterThreadFailed;
    bool terminating;
    LONG result;
    size_t polls;
};

void PrintTo(const DriverStateCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class DriverStateWaits : public PanelFeeding,
                         public ::testing::WithParamInterface<DriverStateCase> {};

TEST_P(DriverStateWaits, TheDriversOwnStopEndsTheWaitAtOnce) {
    tovex::platform::AutoAdvancingClock clock;
    const DriverStateCase& entry = GetParam();
    FeedVob& driver = Started();
    // On the flatbed: a start feeds nothing.
    driver.DocumentPlace.SetLong(0, 1);
    driver.m_ScanSupport.m_lDocumentPlaceAtStart = 1;
    driver.keys = {0, StartKey};
    driver.m_Messages.m_bFilterThreadEnded = entry.filterThreadEnded;
    driver.m_Messages.m_bFilterThreadFailed = entry.filterThreadFailed;
    driver.m_Lifecycle.m_bTerminating = entry.terminating;
    std::atomic<bool> waited{false};
    bool cancelled = false;
    tovex::platform::TestThread watchdog([&] {
        for (int look = 0; look < 60 && !waited; ++look)
            Sleep(1000);
        if (!waited) {
            cancelled = true;
            driver.m_Batch.m_bScanCancel = true;
        }
    });
    const LONG result = Wait(driver);
    waited = true;
    watchdog.join();
    driver.m_Lifecycle.m_bTerminating = false;
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(result, entry.result);
    EXPECT_EQ(driver.polls, entry.polls);
    EXPECT_TRUE(driver.positions.empty());
    EXPECT_FALSE(driver.IsPanelFeedingWait());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverStateWaits,
    ::testing::Values(DriverStateCase{"the filter thread ended after its pages", true, false, false,
                                      StartKey, 2},
                      DriverStateCase{"the filter thread failed", true, true, false, StopKey, 0},
                      DriverStateCase{"the driver ends", false, false, true, StopKey, 0}),
    tovex::test::TitleName());

TEST_F(PanelFeeding, AWaitThatCannotRunIsAStopAndFeedsNothing) {
    tovex::platform::AutoAdvancingClock clock;
    FeedVob& driver = Started(false);
    driver.keys = {StartKey | StopKey | SeparationKey};
    EXPECT_EQ(Wait(driver), StopKey);
    EXPECT_EQ(driver.polls, 0u);
    EXPECT_TRUE(driver.positions.empty());
    EXPECT_EQ(driver.m_ScanSupport.m_ScannerSeparation.State(), ScannerSeparation::None);
    EXPECT_EQ(NextDocumentPlace(driver), -1);
    // A check without a driver's own panel link asks no driver: a stop.
    EXPECT_EQ(SDK_DRIVERC::PanelStartCheck(nullptr), static_cast<DWORD>(StopKey));
    // A cancel asked before the wait: a stop at once, the request cleared.
    FeedVob& windowless = Started();
    windowless.m_Batch.m_bScanCancel = true;
    EXPECT_EQ(Wait(windowless), StopKey);
    EXPECT_FALSE(windowless.IsScanCancelled());
    EXPECT_EQ(windowless.polls, 0u);
    EXPECT_TRUE(windowless.states.empty());
}

TEST_F(PanelFeeding, AFeedWithoutASheetWaitsForTheOperatorWhenAsked) {
    tovex::platform::AutoAdvancingClock clock;
    FeedVob& driver = Started();
    driver.DocumentPlace.SetLong(0, 2);
    driver.ManualFeedEx.SetLong(0, 2);
    ASSERT_EQ(driver.ManualFeedEx.GetLong(0), 2);
    driver.positionCodes = {PIX_ERR_NOPAGE};
    // Without the wait the failure passes.
    ExpectIsisFailure(PIX_ERR_NOPAGE, [&] { driver.FeedPaper(false); });
    EXPECT_EQ(driver.polls, 0u);
    // Stop at the panel: no page.
    driver.keys = {0, StopKey};
    ExpectIsisFailure(PIX_ERR_NOPAGE, [&] { driver.FeedPaper(true); });
    // Start at the panel once a sheet lies in the feeder: the wait's feed loads it.
    driver.polls = 0;
    driver.positions.clear();
    driver.positionCodes = {PIX_ERR_NOPAGE, 0};
    driver.keys = {0, StartKey};
    EXPECT_EQ(driver.FeedPaper(true), 0);
    // The failed feed, then the step's and the wait's.
    EXPECT_EQ(driver.positions, (std::vector<LONG>{1, 1, 1}));
    EXPECT_EQ(NextDocumentPlace(driver), 2);
}

}  // namespace
