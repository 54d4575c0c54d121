// The page-processing sets and the page end: the side flags, the page and feed counts of one-
// and two-sided sheets, the window-done messages a page expects, the tags the page end posts
// (the side, the recognised angle), the scan-flow steps it runs for re-sampling, the set for the
// next sheet, and the automatic-size result mirrored to the other side (never a division by 0).
#include <gtest/gtest.h>

#include <functional>

#include "DriverLogCapture.h"
#include "ScanSupportDriver.h"

namespace {

// The fixture adds nothing to ScanSupportTest and only gives these tests a suite name of their
// own. Each test gets its driver from StartDriver, and the table tests call it again for each
// entry, so settings are made anew after that call.
class PageProcessingSets : public ScanSupportTest {};

// The change runs on newly built flags, and front and back are the sides expected to be set after
// it. The answers of IsAny, IsBoth and IsNone are worked out from these two.
struct FlagsCase {
    const char* name;
    std::function<void(FrontBackFlags&)> change;
    bool front;
    bool back;
};

// This is a plain TEST because the flags need no driver.
TEST(FrontBackFlagsTest, EachOperationSetsOrClearsItsSides) {
    for (const FlagsCase& entry : {
             // The empty change checks the starting state: flags that nobody touched have both
             // sides clear.
             FlagsCase{"built", [](FrontBackFlags&) {}, false, false},
             FlagsCase{"both", [](FrontBackFlags& f) { f.SetBoth(); }, true, true},
             FlagsCase{"front only",
                       [](FrontBackFlags& f) {
                           // Both sides are set first so that SetFrontOnly has a back to clear.
                           // From empty flags, an operation that merely set the front would pass
                           // too.
                           f.SetBoth();
                           f.SetFrontOnly();
                       },
                       true, false},
             FlagsCase{"back only",
                       [](FrontBackFlags& f) {
                           f.SetBoth();
                           f.SetBackOnly();
                       },
                       false, true},
             FlagsCase{"set back keeps front",
                       [](FrontBackFlags& f) {
                           // This entry starts from empty flags, so it shows that SetBack adds its
                           // side to the front instead of replacing it, unlike SetBackOnly above.
                           f.SetFront();
                           f.SetBack();
                       },
                       true, true},
             FlagsCase{"clear front keeps back",
                       [](FrontBackFlags& f) {
                           // With both sides set, the entry checks two things at once: the front
                           // goes and the back survives.
                           f.SetBoth();
                           f.ClearFront();
                       },
                       false, true},
             FlagsCase{"clear back keeps front",
                       [](FrontBackFlags& f) {
                           f.SetBoth();
                           f.ClearBack();
                       },
                       true, false},
             FlagsCase{"clear",
                       [](FrontBackFlags& f) {
                           f.SetBoth();
                           f.Clear();
                       },
                       false, false},
         }) {
        SCOPED_TRACE(entry.name);
        FrontBackFlags flags;
        entry.change(flags);
        EXPECT_EQ(flags.IsFront(), entry.front);
        EXPECT_EQ(flags.IsBack(), entry.back);
        // The three combined queries must agree with the two single ones. For front only, IsAny is
        // true while IsBoth and IsNone are false.
        EXPECT_EQ(flags.IsAny(), entry.front || entry.back);
        EXPECT_EQ(flags.IsBoth(), entry.front && entry.back);
        EXPECT_EQ(flags.IsNone(), !entry.front && !entry.back);
    }
}

// One call of CountFinishedPage with its settings. The pages and feeds are what the call adds to
// the counters, not their totals.
struct CountCase {
    const char* name;
    // Goes into pageHandlingKind, which decides whether a two-sided sheet is counted side by side
    // or in one go.
    LONG kind;
    bool bothSides;
    bool front;
    // A nonzero spread makes the two sides of a sheet count as one page: the kind 1 sheet adds 1
    // page instead of 2, and still 1 feed.
    LONG spread;
    LONG pages;
    LONG feeds;
};

TEST_F(PageProcessingSets, TwoSidedSheetsCountTheirPagesAndFeedsByTheModelsKind) {
    for (const CountCase& entry : {
             // Kind 4 counts each side in its own call. The front adds 1 page and no feed, the
             // back 1 page and the feed, so the sheet comes to 2 pages and 1 feed, the same as the
             // single call of kind 1 below.
             CountCase{"Tovex, front of a two-sided sheet", 4, true, true, 0, 1, 0},
             CountCase{"Tovex, back of a two-sided sheet", 4, true, false, 0, 1, 1},
             CountCase{"common, two-sided sheet", 1, true, true, 0, 2, 1},
             CountCase{"common, two-sided spread", 1, true, true, 1, 1, 1},
             CountCase{"one-sided sheet", 4, false, true, 0, 1, 1},
         }) {
        SCOPED_TRACE(entry.name);
        ScanSupportDriver& maker = StartDriver();
        maker.pageHandlingKind = entry.kind;
        maker.m_ScanSupport.m_bBothSides = entry.bothSides;
        maker.m_ScanSupport.m_bQor_Front = entry.front;
        // Spread pages are offered by a model that scans them.
        maker.m_Caps.m_bSpreadSizeOffered = entry.spread != 0;
        maker.TagSpreadSize.SetLong(0, entry.spread);
        // The counters start at different nonzero values, so a count that overwrites instead of
        // adding, or that lands in the other counter, shows up. The two-sided sheet of kind 1 must
        // give 12 and 21.
        maker.TagScannedPageCount.SetLong(0, 10);
        maker.TagFeedCount.SetLong(0, 20);
        maker.CountFinishedPage(true, true);
        EXPECT_EQ(maker.TagScannedPageCount.GetLong(0), 10 + entry.pages);
        EXPECT_EQ(maker.TagFeedCount.GetLong(0), 20 + entry.feeds);
        // The reset step runs once in each case, also for the front of a kind 4 sheet, which adds
        // no feed yet.
        EXPECT_EQ(maker.steps, std::vector<std::string>{"AllReset 0 4000"});
    }
}

TEST_F(PageProcessingSets, APageBeingReSampledIsNotCountedAgain) {
    ScanSupportDriver& maker = StartDriver();
    // Both entries of the state are on. The page was counted when it was first scanned, so the
    // count must stay at 3, while the reset step still runs as for a counted page.
    maker.m_Commands.m_ReSamplingState = {1, 1};
    maker.TagScannedPageCount.SetLong(0, 3);
    maker.CountFinishedPage(true, true);
    EXPECT_EQ(maker.TagScannedPageCount.GetLong(0), 3);
    EXPECT_EQ(maker.steps, std::vector<std::string>{"AllReset 0 4000"});
}

// The expected number is the sum of the front and back windows, here 2 + 1 = 3.
// InitPendingWindowCount has to run before the messages are counted down, and only the call that
// uses up the last window returns true.
TEST_F(PageProcessingSets, TheThirdWindowDoneOfTwoFrontAndOneBackWindowEndsThePage) {
    ScanSupportDriver& maker = StartDriver();
    maker.ScanType.SetLong(0, 4);
    maker.WindowCountFront.SetLong(0, 2);
    maker.WindowCountBack.SetLong(0, 1);
    // Scan-ahead is off here because the count is kept only without it.
    maker.ScanAhead.SetLong(0, 0);
    maker.InitPendingWindowCount();
    EXPECT_EQ(maker.m_ScanSupport.m_lPendingWindowCount, 3);
    EXPECT_FALSE(maker.CountDownPendingWindows());
    EXPECT_FALSE(maker.CountDownPendingWindows());
    EXPECT_TRUE(maker.CountDownPendingWindows());
    // With scan-ahead the page is not counted.
    maker.ScanAhead.SetLong(0, 1);
    maker.InitPendingWindowCount();
    // The value -1 stands for no counting, which keeps it apart from a count that has run down to
    // 0.
    EXPECT_EQ(maker.m_ScanSupport.m_lPendingWindowCount, -1);
    // Four messages are one more than the three windows set above, so a count that was still kept
    // would reach its end inside the loop.
    for (int message = 0; message < 4; ++message) {
        EXPECT_FALSE(maker.CountDownPendingWindows());
    }
}

// A recognised direction and the value posted for it. A quarter turn gives angle / 90 + 1, so 270
// is posted as 4. An angle between the quarters, such as 45, or a result that is not valid is
// posted as 0, which differs from the 1 of an upright page.
struct AngleCase {
    bool valid;
    LONG angle;
    LONG posted;
};

TEST_F(PageProcessingSets, ThePageEndPostsTheSideAndTheRecognisedAngle) {
    for (const AngleCase& entry :
         {AngleCase{true, 0, 1}, AngleCase{true, 90, 2}, AngleCase{true, 180, 3},
          AngleCase{true, 270, 4}, AngleCase{true, 45, 0}, AngleCase{false, 270, 0}}) {
        SCOPED_TRACE(entry.angle);
        ScanSupportDriver& maker = StartDriver();
        // With the side in work not the front, the side posted is 1 for either side of the window,
        // as the table of the next test shows, so the window needs no setting here.
        maker.m_ScanSupport.m_bQor_Front = false;
        maker.ReverseScanType.SetLong(0, 0);
        maker.RecognizeDirection.SetLong(0, 1);
        maker.m_ScanSupport.m_DirectionResult = {true, entry.valid, entry.angle};
        maker.FinishPageProcessing(true);
        // The whole list is compared, so the order counts as well: the side comes first, the angle
        // second, and nothing else may be posted.
        const std::vector<std::pair<WORD, LONG_PTR>> expected = {{0x06FF, 1},
                                                                 {0x0731, entry.posted}};
        EXPECT_EQ(maker.postedTags, expected);
        // The direction is reset for the next page.
        EXPECT_FALSE(maker.m_ScanSupport.m_DirectionResult.bPresent);
        // The tag reads 1 after each case, whatever was posted: also after the 4 of a page turned
        // by 270 and the 0 of a result that is not valid.
        EXPECT_EQ(maker.RecognizedAngle.GetLong(0), 1);
    }
}

// The posted side is 0 only when both the side in work and the window are the front. If either of
// them is the back, 1 is posted.
struct SideCase {
    const char* name;
    bool sideInWorkFront;
    bool windowFront;
    LONG posted;
};

TEST_F(PageProcessingSets, ThePageEndTellsTheSideOfThePageTheApplicationGets) {
    for (const SideCase& entry : {
             SideCase{"a front page", true, true, 0},
             SideCase{"the back read alone", false, false, 1},
             // A two-sided sheet's back replayed from the back buffer after the front's read.
             SideCase{"the back read with the front", true, false, 1},
             SideCase{"the back side in work in a front window", false, true, 1},
         }) {
        SCOPED_TRACE(entry.name);
        ScanSupportDriver& maker = StartDriver();
        maker.m_ScanSupport.m_bQor_Front = entry.sideInWorkFront;
        maker.m_Scan.m_bFront = entry.windowFront;
        // Without direction recognition no angle is posted, so the list holds the side alone.
        maker.RecognizeDirection.SetLong(0, 0);
        maker.FinishPageProcessing(true);
        const std::vector<std::pair<WORD, LONG_PTR>> expected = {{0x06FF, entry.posted}};
        EXPECT_EQ(maker.postedTags, expected);
    }
}

// The inputs of IsPageFrontSide and its answer. The first three flags decide whether the window
// has a say at all.
struct PageSideCase {
    const char* name;
    bool scanThread;
    // The sheet is read on both sides (its back comes with its scan).
    bool backRead;
    bool duplexBatch;
    bool sideInWorkFront;
    bool windowFront;
    bool pageFront;
};

// On the scan thread, with the back read and a two-sided batch, a front window leaves the side in
// work as it is and a back window turns it round. A reversed sheet has the back in work, so its
// front window gives the back and its back window the front. If any of the three conditions is
// off, the answer is the side in work.
TEST_F(PageProcessingSets, ThePagesSideIsTheOtherSideOnTheSecondSideOfASheetReadOnBothSides) {
    for (const PageSideCase& entry : {
             PageSideCase{"a two-sided sheet's front", true, true, true, true, true, true},
             PageSideCase{"a two-sided sheet's back", true, true, true, true, false, false},
             // A sheet read back first (ReverseScanType 1): its back is in work for its scan, and
             // the batch's back window is its front.
             PageSideCase{"a reversed sheet's first page", true, true, true, false, true, false},
             PageSideCase{"a reversed sheet's second page", true, true, true, false, false, true},
             // A one-sided batch's page is its sheet's first side, whatever its window.
             PageSideCase{"a one-sided batch", true, true, false, true, false, true},
             PageSideCase{"a sheet read on one side", true, false, true, true, false, true},
             // Off the scan thread the framework's page is not read.
             PageSideCase{"off the scan thread", false, true, true, true, false, true},
         }) {
        SCOPED_TRACE(entry.name);
        ScanSupportDriver& maker = StartDriver();
        maker.m_ScanSupport.m_bQor_Front = entry.sideInWorkFront;
        maker.m_ScanSupport.m_bBackSide = entry.backRead;
        maker.m_Scan.m_bDuplex = entry.duplexBatch;
        maker.m_Scan.m_bFront = entry.windowFront;
        // Registering the test's own thread makes it count as the scan thread. The id 0 stands for
        // no scan thread, so the same call then runs off it.
        maker.SetScanThreadId(entry.scanThread ? GetCurrentThreadId() : 0);
        EXPECT_EQ(maker.IsPageFrontSide(), entry.pageFront);
        maker.SetScanThreadId(0);
        // The side in work is only read.
        EXPECT_EQ(maker.m_ScanSupport.m_bQor_Front.load(), entry.sideInWorkFront);
    }
}

// A page end in a two-sided batch and the steps expected from it, in order. The window number is 1
// for the front and -1 for the back.
struct PageReleaseCase {
    const char* name;
    bool windowFront;
    LONG window;
    // The re-sampling was left pending by the page flow (else it is on at the page's end).
    bool pending;
    std::vector<std::string> steps;
};

// The scanner keeps each side of a sheet read on both sides for the re-scans: the page end
// releases the page's own side, the back's on the back page, while the side in work stays the
// front.
TEST_F(PageProcessingSets, ThePageEndReleasesTheKeptPageOfThePagesSide) {
    // The number after ReSamplingEnd is the side released, 0 for the front and 1 for the back. The
    // back page must give 1 although the side in work is the front. A re-sampling left pending is
    // ended without the AllReset step that follows when it is on.
    for (const PageReleaseCase& entry : {
             PageReleaseCase{
                 "the front page", true, 1, false, {"ReSamplingEnd 0", "AllReset 0 3000"}},
             PageReleaseCase{
                 "the back page", false, -1, false, {"ReSamplingEnd 1", "AllReset 0 3000"}},
             PageReleaseCase{"the back page, pending", false, -1, true, {"ReSamplingEnd 1"}},
         }) {
        SCOPED_TRACE(entry.name);
        ScanSupportDriver& maker = StartDriver();
        maker.m_ScanSupport.m_bQor_Front = true;
        maker.m_ScanSupport.m_bBackSide = true;
        maker.m_ScanSupport.m_bReSamplingPending = entry.pending;
        // A case has the re-sampling either pending or on, not both, so the state is the opposite
        // of the pending flag. It is put into both entries.
        const auto on = static_cast<BYTE>(!entry.pending);
        maker.m_Commands.m_ReSamplingState = {on, on};
        // Hole deletion, blank skip and automatic size are off because they change the list of
        // steps, as the next table shows. Here only the release and its reset should appear.
        maker.TagDeleteHole.SetLong(0, 0);
        maker.TagSpreadSize.SetLong(0, 0);
        maker.TagBlankSkip.SetLong(0, 0);
        maker.TagAutoSize.SetLong(0, 0);
        maker.RecognizeDirection.SetLong(0, 0);
        maker.ScanAhead.SetLong(0, 0);
        maker.ReverseScanType.SetLong(0, 0);
        maker.ScanType.SetLong(0, 4);
        maker.Window.SetLong(0, entry.window);
        // The two-sided batch, the back read with the sheet and the scan thread id below are the
        // conditions under which the page's side follows the window. Without them the back page
        // would pass for a front.
        maker.m_Scan.m_bDuplex = true;
        maker.m_Scan.m_bFront = entry.windowFront;
        maker.SetScanThreadId(GetCurrentThreadId());
        maker.FinishPageProcessing(true);
        maker.SetScanThreadId(0);
        EXPECT_EQ(maker.steps, entry.steps);
        // The back's release must not be reached by switching the side in work, which stays the
        // front in all three cases.
        EXPECT_TRUE(maker.m_ScanSupport.m_bQor_Front);
    }
}

// The pending re-sampling gives the page end something to do: with true it would run ReSamplingEnd
// and clear the flag. With false the flag has to survive for a later page end.
TEST_F(PageProcessingSets, ADisabledPageEndDoesNothing) {
    ScanSupportDriver& maker = StartDriver();
    maker.m_ScanSupport.m_bReSamplingPending = true;
    maker.FinishPageProcessing(false);
    EXPECT_TRUE(maker.postedTags.empty());
    EXPECT_TRUE(maker.steps.empty());
    EXPECT_TRUE(maker.m_ScanSupport.m_bReSamplingPending);
}

// The settings at the end of a page and the steps expected, compared in order. Pending and on are
// separate starting states: a table entry sets one of them.
struct PageEndCase {
    const char* name;
    bool reSamplingPending;
    bool reSamplingOn;
    bool bothSides;
    LONG deleteHole;
    LONG autoSize;
    LONG autoSizeOption;
    LONG reverseScanType;
    std::vector<std::string> steps;
    // Whether the first entry of the re-sampling state is still on afterwards. The pending entries
    // start with it off and end that way.
    bool reSamplingOnAfter;
    // The sheet's back is read with the front (blank skip's read-page mode on a two-sided
    // model), in a batch of one-sided (ScanType 3) or two-sided (4) pages.
    bool backRead = false;
    // The defaults, here and for the fields around this one, let the entries without blank skip
    // leave out their last three values.
    LONG blankSkip = 0;
    LONG scanType = 3;
};

TEST_F(PageProcessingSets, ThePageEndFinishesTheReSamplingOfTheSidesThatNeedIt) {
    // The order of steps differs between entries. With holes on both sides, side 0 and side 1 are
    // ended before either size record is reset. With the re-sampling on, AllReset 0 3000 follows
    // ReSamplingEnd 0, but in the entry with holes and automatic size it comes before it. The two
    // blank-skip entries differ only in the scan type, 3 or 4, and the final AllReset 0 FFFF
    // belongs to type 3 alone.
    for (const PageEndCase& entry : {
             PageEndCase{
                 "pending, plain page", true, false, false, 0, 0, 0, 0, {"ReSamplingEnd 0"}, false},
             PageEndCase{"pending, holes of a two-sided sheet",
                         true,
                         false,
                         true,
                         1,
                         1,
                         0,
                         0,
                         {"ReSamplingEnd 0", "ReSamplingEnd 1", "ResetAutoSizeRecord 0",
                          "ResetAutoSizeRecord 1"},
                         false},
             PageEndCase{"re-sampling, last window",
                         false,
                         true,
                         false,
                         0,
                         0,
                         0,
                         0,
                         {"ReSamplingEnd 0", "AllReset 0 3000"},
                         true},
             // Sides that agree reset the whole state when the sheet does not continue.
             PageEndCase{"re-sampling, sides agree",
                         false,
                         true,
                         true,
                         0,
                         0,
                         0,
                         1,
                         {"ReSamplingEnd 0", "AllReset 0 3000", "AllReset 0 FFFF"},
                         true},
             // Rule R: automatic size with option 1 ends the re-sampling.
             PageEndCase{"re-sampling, holes and automatic size",
                         false,
                         true,
                         false,
                         1,
                         1,
                         1,
                         0,
                         {"AllReset 0 3000", "ReSamplingEnd 0", "ResetAutoSizeRecord 0",
                          "AllReset 0 B21", "AllReset 8000 0"},
                         false},
             // A one-sided batch never asks for the back blank skip reads: the front ends the
             // sheet and its state. A two-sided batch keeps the state for the back page.
             PageEndCase{"re-sampling, blank skip, one-sided batch",
                         false,
                         true,
                         false,
                         0,
                         0,
                         0,
                         0,
                         {"ReSamplingEnd 0", "AllReset 0 3000", "AllReset 0 FFFF"},
                         true,
                         true,
                         1,
                         3},
             PageEndCase{"re-sampling, blank skip, two-sided batch",
                         false,
                         true,
                         false,
                         0,
                         0,
                         0,
                         0,
                         {"ReSamplingEnd 0", "AllReset 0 3000"},
                         true,
                         true,
                         1,
                         4},
         }) {
        SCOPED_TRACE(entry.name);
        ScanSupportDriver& maker = StartDriver();
        maker.m_ScanSupport.m_bQor_Front = true;
        maker.m_ScanSupport.m_bBothSides = entry.bothSides;
        maker.m_ScanSupport.m_bReSamplingPending = entry.reSamplingPending;
        maker.m_Commands.m_ReSamplingState = {static_cast<BYTE>(entry.reSamplingOn),
                                              static_cast<BYTE>(entry.reSamplingOn)};
        // The loaded sheet and the pending record are set beforehand so that the checks at the end
        // prove they were cleared and not just never set.
        maker.m_ScanSupport.m_bSheetLoaded = true;
        maker.m_ScanSupport.m_PageProcessRecord[0].bPending = true;
        maker.TagDeleteHole.SetLong(0, entry.deleteHole);
        maker.TagSpreadSize.SetLong(0, 0);
        maker.ScanType.SetLong(0, entry.scanType);
        // The framework's two-sided flag has to match the scan type, since both describe the same
        // batch.
        maker.m_Scan.m_bDuplex = entry.scanType == 4;
        maker.TagBlankSkip.SetLong(0, entry.blankSkip);
        maker.m_ScanSupport.m_bBackSide = entry.backRead;
        maker.TagAutoSize.SetLong(0, entry.autoSize);
        // The common driver offers no automatic-size option: the test offers it.
        maker.m_Caps.m_bAutoSizeOptionOffered = true;
        maker.TagAutoSizeOption.SetLong(0, entry.autoSizeOption);
        maker.RecognizeDirection.SetLong(0, 0);
        maker.ScanAhead.SetLong(0, 0);
        maker.ReverseScanType.SetLong(0, entry.reverseScanType);
        maker.FinishPageProcessing(true);
        EXPECT_EQ(maker.steps, entry.steps);
        // These three are cleared in each case, also where the re-sampling state itself stays on
        // for what follows.
        EXPECT_FALSE(maker.m_ScanSupport.m_bReSamplingPending);
        EXPECT_FALSE(maker.m_ScanSupport.m_bSheetLoaded);
        EXPECT_FALSE(maker.m_ScanSupport.m_PageProcessRecord[0].bPending);
        EXPECT_EQ(maker.m_Commands.m_ReSamplingState[0] != 0, entry.reSamplingOnAfter);
    }
}

// The flags before the page end, the sides expected in the set after it, and the log line that
// reports the set. The line is null where no new set may be armed.
struct NextSetCase {
    const char* name;
    bool bothSides;
    bool front;
    bool pendingBack;
    bool expectFront;
    bool expectBack;
    const char* line;
};

// A two-sided sheet arms both sides, otherwise only the side in work is armed. With the back still
// pending, the set stays at the back alone, although the sheet is two-sided and would else arm
// both.
TEST_F(PageProcessingSets, AContinuingSheetArmsTheNextSetUnlessASideIsStillPending) {
    DriverLogCapture log;
    for (const NextSetCase& entry : {
             NextSetCase{"two-sided", true, true, false, true, true, "Duplex Page Processing Set"},
             NextSetCase{"front", false, true, false, true, false, "Front Page Processing Set"},
             NextSetCase{"back", false, false, false, false, true, "Back Page Processing Set"},
             NextSetCase{"back still pending", true, true, true, false, true, nullptr},
         }) {
        SCOPED_TRACE(entry.name);
        ScanSupportDriver& maker = StartDriver();
        maker.m_ScanSupport.m_bBothSides = entry.bothSides;
        maker.m_ScanSupport.m_bQor_Front = entry.front;
        // Scan-ahead mode is on in all the entries; it is what makes the sheet a continuing one
        // here.
        maker.m_ScanFlow.m_bScanAheadMode = true;
        // The set is emptied first, so a flag seen afterwards was either left pending by the entry
        // or armed by the page end.
        maker.m_ScanSupport.m_PageProcessing.Clear();
        if (entry.pendingBack) {
            maker.m_ScanSupport.m_PageProcessing.SetBack();
        }
        // One log capture serves all the entries and keeps its lines, so each entry compares
        // counts from before and after. When the second entry starts, the first one's line is
        // already in the log.
        const int setsBefore = log.CountLinesWith("Page Processing Set");
        const int linesBefore = entry.line != nullptr ? log.CountLinesWith(entry.line) : 0;
        maker.FinishPageProcessing(true);
        EXPECT_EQ(maker.m_ScanSupport.m_PageProcessing.IsFront(), entry.expectFront);
        EXPECT_EQ(maker.m_ScanSupport.m_PageProcessing.IsBack(), entry.expectBack);
        // The searched text is common to all three log lines. A difference of 1 means that a
        // single set was armed, and the check below then tells which one.
        EXPECT_EQ(log.CountLinesWith("Page Processing Set") - setsBefore,
                  entry.line != nullptr ? 1 : 0);
        if (entry.line != nullptr) {
            EXPECT_EQ(log.CountLinesWith(entry.line) - linesBefore, 1);
        }
    }
}

// True stands for agreement here, whatever the method's name suggests. A one-sided sheet gives
// true. A two-sided one gives true for setting 0 with the front and for setting 1 with the back,
// and false for setting 0 with the back.
TEST_F(PageProcessingSets, TheSidesAgreeUnlessTheReverseSettingDisagreesWithTheSide) {
    ScanSupportDriver& maker = StartDriver();
    maker.m_ScanSupport.m_bBothSides = false;
    EXPECT_TRUE(maker.IsReverseScanMismatch());
    maker.m_ScanSupport.m_bBothSides = true;
    maker.ReverseScanType.SetLong(0, 0);
    maker.m_ScanSupport.m_bQor_Front = true;
    EXPECT_TRUE(maker.IsReverseScanMismatch());
    maker.m_ScanSupport.m_bQor_Front = false;
    EXPECT_FALSE(maker.IsReverseScanMismatch());
    // Only the setting changes, the side in work is still the back, so the answer turns from false
    // to true.
    maker.ReverseScanType.SetLong(0, 1);
    EXPECT_TRUE(maker.IsReverseScanMismatch());
}

TEST_F(PageProcessingSets, TheFrontsAutomaticSizeIsMirroredOntoTheBack) {
    ScanSupportDriver& maker = StartDriver();
    maker.XResolution.SetRational(0, SDKRatC(300));
    // The values are left edge, top edge, width and length, then the flag that a size was
    // detected.
    SideScanArea front{100, 50, 2000, 3000, true};
    SideScanArea back{};
    // 5100 units of 600 dpi are 2550 pixels at 300 dpi.
    maker.MirrorAutoSizeResult(&front, &back, 0);
    EXPECT_TRUE(back.bSizeDetected);
    // The back sees the sheet mirrored left to right, so its left margin is what remains to the
    // right of the front's area. That area ends at 100 + 2000 = 2100, which leaves 450. The top
    // edge and both sizes carry over unchanged.
    EXPECT_EQ(back.lX, 2550 - 2100);
    EXPECT_EQ(back.lY, 50);
    EXPECT_EQ(back.lWidth, 2000);
    EXPECT_EQ(back.lLength, 3000);
    // A side that has a result keeps it.
    SideScanArea other{7, 7, 7, 7, true};
    maker.MirrorAutoSizeResult(&front, &other, 0);
    // The detected flag of the target protects its result. Without that check the 7 would be
    // replaced by 450.
    EXPECT_EQ(other.lX, 7);
}

// The basic resolutions the scanner reports and the resolution asked for, in combinations from
// which no width can be worked out.
struct ResolutionCase {
    const char* name;
    WORD basicX;
    WORD basicY;
    LONG xResolution;
};

// A resolution above the basic one would make the width's divisor 0.
TEST_F(PageProcessingSets, ResolutionsThatGiveNoWidthFailWith4463) {
    // The divisor is the basic resolution over the one in use, in whole numbers. 600 over 300
    // gives 2, and 5100 / 2 is the 2550 of the test above, but 300 over 600 gives 0. A missing
    // basic Y fails in the same way, even though the width runs along X.
    for (const ResolutionCase& entry :
         {ResolutionCase{"divisor 0", 300, 300, 600}, ResolutionCase{"no basic X", 0, 600, 300},
          ResolutionCase{"no basic Y", 600, 0, 300}}) {
        SCOPED_TRACE(entry.name);
        ScanSupportDriver& maker = StartDriver();
        maker.inquiry.Basic_X_Resolution = entry.basicX;
        maker.inquiry.Basic_Y_Resolution = entry.basicY;
        maker.XResolution.SetRational(0, SDKRatC(entry.xResolution));
        SideScanArea front{100, 50, 2000, 3000, true};
        SideScanArea back{};
        // The call is passed as a lambda so that ExpectIsisFailure can run it and check the
        // failure code itself.
        ExpectIsisFailure(-4463, [&] { maker.MirrorAutoSizeResult(&front, &back, 0); });
        // After the failure the back must still count as having no size, so that its empty area is
        // not taken for a result.
        EXPECT_FALSE(back.bSizeDetected);
    }
}

}  // namespace
