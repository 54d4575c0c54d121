// The re-sampling decision and the step dispatcher: one table of decisions (all off, the images
// a page must give, an automatic-size entry that does not count, direction recognition,
// enhanced colour, two-sided scans alike, blank skip and automatic size judged by the scanner or
// re-sampled), a decision kept for the page, one table of the windows' automatic-size-only
// entries (the sheet's windows walked with their sides, the page's filter list made for each);
// the dispatcher runs nothing while re-sampling is not needed and ignores unknown steps.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/records/FltParam.h"
#include "interface/IsisTagNumbers.h"
#include "scanflow/ReScanCommands.h"
#include "support/ParameterNames.h"

namespace {

class ReSamplingDriver : public TestMakerDriver {
public:
    ReSamplingDriver() : TestMakerDriver(TestModel()) {}
    // Blank skip offered (the slider's mode).
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bBlankSkipModes = {false, true};
        m_Caps.m_BlankSkipLevel = {0, 100, 10, 1};
    }
    // Whether the page format allows the scanner's own processing (the model's answer).
    bool IsHardwareCapable() override { return capable; }
    // The page parameters of the window in work: its window and side are recorded, and the
    // fill fails with `fillError` at the window `failingWindow`.
    void FillImageTerritory(FltParam& block, BYTE, LONG, BYTE, LONG, LONG) override {
        block = {};
        const LONG window = Window.GetLong(0);
        filled.push_back({window, m_ScanSupport.m_bQor_Front.load()});
        if (window == failingWindow)
            throw fillError;
    }
    bool capable = false;
    std::vector<std::pair<LONG, bool>> filled;
    LONG failingWindow = 0;
    LONG fillError = 0;
    using SDKDriverBaseC::TagSetLong;
};

// Stores a setting's value for the case; it must read back.
void Switch(SDKTagBaseC& tag, LONG value) {
    tag.SetLong(0, value);
    ASSERT_EQ(tag.GetLong(0), value) << tag.GetName();
}

class ReSampling : public MakerDriverTest {
protected:
    ReSamplingDriver& Started() {
        auto made = std::make_unique<ReSamplingDriver>();
        ReSamplingDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        return started;
    }
    void TearDown() override {
        if (driver != nullptr)
            static_cast<ReSamplingDriver&>(*driver).ApplicationClose();
        MakerDriverTest::TearDown();
    }
};

// The feeder with blank skip on: the page is read for the blank test.
void BlankSkipOn(ReSamplingDriver& d) {
    d.ScanType.SetLong(0, 3);
    Switch(d.TagBlankSkip, 1);
    ASSERT_NE(d.TagReadPage.GetLong(0) & 4, 0);
}

// Blank skip after the page was prescanned, with or without scan-ahead, on a scanner that can
// judge the page itself.
void BlankSkipAfterPrescan(ReSamplingDriver& d, bool scanAhead) {
    BlankSkipOn(d);
    d.capable = true;
    d.AllReset(ScannerStateMask::PreScanDoneYes, 0);
    d.m_ScanFlow.m_bScanAheadMode = scanAhead;
}

struct DecisionCase {
    const char* title;
    // What the case switches on, before the decision.
    void (*setUp)(ReSamplingDriver&);
    // Filter entries of the page, each with its tag (none: no list).
    std::vector<LONG> filterTags;
    bool on;
    std::vector<const char*> lines;
    // The entry of window 1: automatic-size-only.
    bool autoSizeOnly = false;
};

void PrintTo(const DecisionCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class Decision : public ReSampling, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(Decision, IsOnOnlyWhenThePageNeedsASecondImage) {
    ReSamplingDriver& started = Started();
    GetParam().setUp(started);
    std::unique_ptr<CFilterParams> list;
    if (!GetParam().filterTags.empty()) {
        list = std::make_unique<CFilterParams>();
        LONG word = 1;
        for (const LONG tag : GetParam().filterTags) {
            FilterPageRequest request;
            request.Word(2) = word++;
            list->AddRequest(request, tag);
        }
    }
    DriverLogCapture log;
    EXPECT_EQ(started.DecideReSampling(list.get()), GetParam().on);
    EXPECT_TRUE(ReSamplingState::IsDecided(started.m_Commands.m_ReSamplingState));
    EXPECT_EQ(ReSamplingState::IsOn(started.m_Commands.m_ReSamplingState), GetParam().on);
    for (const char* line : GetParam().lines)
        EXPECT_TRUE(log.HasLine(line)) << line;
    EXPECT_EQ(log.HasLine("ReSampling Off"), !GetParam().on);
    EXPECT_EQ(started.m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly[0],
              GetParam().autoSizeOnly ? 1 : 0);
    EXPECT_EQ(started.GetReSamplingAutoSizeOnly(1), GetParam().autoSizeOnly);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Decision,
    ::testing::Values(DecisionCase{"all off", [](ReSamplingDriver&) {}, {}, false, {}},
                      DecisionCase{"one window and one filter entry",
                                   [](ReSamplingDriver&) {},
                                   {0x1540},
                                   true,
                                   {"ReSampling On", "FilterImageCount On"}},
                      DecisionCase{"an automatic-size entry does not count",
                                   [](ReSamplingDriver&) {},
                                   {IsisTag::TagAutoSize},
                                   false,
                                   {}},
                      DecisionCase{"enhanced colour by the driver",
                                   [](ReSamplingDriver& d) {
                                       // Offered for a colour image, done by the driver.
                                       d.m_Caps.m_EnhancedColor[1].bOffered = true;
                                       d.m_Caps.m_lEnhancedColorValues[1] = 1;
                                       d.Mode.SetLong(0, 0x308);
                                       Switch(d.FilterEnhancedColor, 1);
                                   },
                                   {},
                                   true,
                                   {"FilterEnhancedColor On"}},
                      DecisionCase{"direction recognition",
                                   [](ReSamplingDriver& d) { Switch(d.RecognizeDirection, 1); },
                                   {},
                                   true,
                                   {"ReSampling On"}},
                      DecisionCase{"two-sided with equal windows",
                                   [](ReSamplingDriver& d) { Switch(d.ScanType, 4); },
                                   {},
                                   false,
                                   {}},
                      DecisionCase{"blank skip of a page the scanner cannot process",
                                   BlankSkipOn,
                                   {},
                                   true,
                                   {"BlankSkip On", "ReSampling On"}},
                      DecisionCase{"blank skip the scanner judges itself",
                                   [](ReSamplingDriver& d) {
                                       BlankSkipOn(d);
                                       d.capable = true;
                                   },
                                   {},
                                   false,
                                   {"BlankSkip On"}},
                      DecisionCase{"blank skip of a prescanned page without scan-ahead",
                                   [](ReSamplingDriver& d) { BlankSkipAfterPrescan(d, false); },
                                   {},
                                   true,
                                   {"ReSampling On", "BlankSkip On"}},
                      DecisionCase{"blank skip of a prescanned page with scan-ahead",
                                   [](ReSamplingDriver& d) { BlankSkipAfterPrescan(d, true); },
                                   {},
                                   false,
                                   {"BlankSkip On"}},
                      DecisionCase{"automatic size of a page the scanner cannot process",
                                   [](ReSamplingDriver& d) { Switch(d.TagAutoSize, 1); },
                                   {},
                                   true,
                                   {"ReSampling On"},
                                   true},
                      DecisionCase{"automatic size the scanner detects itself",
                                   [](ReSamplingDriver& d) {
                                       Switch(d.TagAutoSize, 1);
                                       d.capable = true;
                                   },
                                   {},
                                   false,
                                   {},
                                   true},
                      DecisionCase{"automatic size of a prescanned page without scan-ahead",
                                   [](ReSamplingDriver& d) {
                                       Switch(d.TagAutoSize, 1);
                                       d.capable = true;
                                       d.AllReset(ScannerStateMask::PreScanDoneYes, 0);
                                   },
                                   {},
                                   true,
                                   {"ReSampling On"},
                                   true},
                      DecisionCase{"automatic size with blank skip",
                                   [](ReSamplingDriver& d) {
                                       BlankSkipOn(d);
                                       Switch(d.TagAutoSize, 1);
                                       d.capable = true;
                                   },
                                   {},
                                   false,
                                   {"BlankSkip On"}}),
    tovex::test::TitleName());

// With a filter list a decision made for the page is answered again; without one the decision
// runs again and only turns re-sampling on.
TEST_F(ReSampling, ADecisionIsKeptForThePage) {
    ReSamplingDriver& started = Started();
    ASSERT_FALSE(started.DecideReSampling(nullptr));
    CFilterParams list;
    FilterPageRequest request;
    list.AddRequest(request, 0x1540);
    EXPECT_FALSE(started.DecideReSampling(&list));
    EXPECT_FALSE(started.DecideReSampling(nullptr));
    Switch(started.RecognizeDirection, 1);
    EXPECT_TRUE(started.DecideReSampling(nullptr));
    EXPECT_TRUE(started.DecideReSampling(&list));
}

struct AutoSizeOnlyCase {
    const char* title;
    void (*setUp)(ReSamplingDriver&);
    // The entries of the sheet's windows, in order; the others stay not set.
    std::vector<BYTE> entries;
    // The window and side each window's page parameters were filled for (none: no fill).
    std::vector<std::pair<LONG, bool>> filled;
};

void PrintTo(const AutoSizeOnlyCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class AutoSizeOnly : public ReSampling, public ::testing::WithParamInterface<AutoSizeOnlyCase> {};

void AutoSizeOn(ReSamplingDriver& d) {
    Switch(d.TagAutoSize, 1);
}

void TwoSidedAutoSize(ReSamplingDriver& d) {
    Switch(d.ScanType, 4);
    AutoSizeOn(d);
}

// The decision leaves each window of the sheet marked; the walk over the windows leaves Window
// and the side as they were.
TEST_P(AutoSizeOnly, EachWindowOfTheSheetIsMarked) {
    ReSamplingDriver& started = Started();
    GetParam().setUp(started);
    // The front in work: a walk that ends on a back window must give it back.
    started.SetPageSides(true, started.HasBackSide());
    const LONG window = started.Window.GetLong(0);
    DriverLogCapture log;
    started.DecideReSampling(nullptr);
    const auto& entries = started.m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly;
    const std::vector<BYTE>& expected = GetParam().entries;
    for (size_t index = 0; index < entries.size(); ++index)
        EXPECT_EQ(entries[index],
                  index < expected.size() ? expected[index] : ReSamplingDriver::NotSetEntry)
            << index;
    EXPECT_EQ(started.filled, GetParam().filled);
    // Each window's temporary filter list is freed with its line.
    EXPECT_EQ(log.CountLinesWith("delete pFilterParams"),
              static_cast<int>(GetParam().filled.size()));
    EXPECT_EQ(started.Window.GetLong(0), window);
    EXPECT_TRUE(started.IsFrontSide());
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, AutoSizeOnly,
    ::testing::Values(AutoSizeOnlyCase{"automatic size off", [](ReSamplingDriver&) {}, {0}, {}},
                      AutoSizeOnlyCase{"one front window", AutoSizeOn, {1}, {{1, true}}},
                      AutoSizeOnlyCase{
                          "two-sided", TwoSidedAutoSize, {1, 1}, {{1, true}, {-1, false}}},
                      AutoSizeOnlyCase{"two-sided with the back read first",
                                       [](ReSamplingDriver& d) {
                                           TwoSidedAutoSize(d);
                                           Switch(d.ReverseScanType, 1);
                                       },
                                       {1, 1},
                                       {{1, false}, {-1, true}}},
                      AutoSizeOnlyCase{"direction recognition needs its own image",
                                       [](ReSamplingDriver& d) {
                                           TwoSidedAutoSize(d);
                                           Switch(d.RecognizeDirection, 1);
                                       },
                                       {0, 0},
                                       {}},
                      // The back is read with the front's windows.
                      AutoSizeOnlyCase{"blank skip needs its own image",
                                       [](ReSamplingDriver& d) {
                                           BlankSkipOn(d);
                                           AutoSizeOn(d);
                                       },
                                       {0, 0},
                                       {}}),
    tovex::test::TitleName());

// Hole removal files its page request in the window's filter list: the window needs more than
// its size.
TEST_F(ReSampling, AWindowWithHoleRemovalIsNotAutomaticSizeOnly) {
    InstallShared("imaging_library_fixture.dll", "Vantrel.dll");
    ReSamplingDriver& started = Started();
    AutoSizeOn(started);
    Switch(started.TagDeleteHole, 1);
    started.DecideReSampling(nullptr);
    EXPECT_EQ(started.m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly[0], 0);
    EXPECT_EQ(started.filled, (std::vector<std::pair<LONG, bool>>{{1, true}}));
    EXPECT_FALSE(started.GetReSamplingAutoSizeOnly(1));
}

// A window whose page parameters cannot be filled ends the decision with its code; Window and
// the side are as before.
TEST_F(ReSampling, AFailedWindowFillLeavesTheWindowAndTheSide) {
    ReSamplingDriver& started = Started();
    TwoSidedAutoSize(started);
    started.failingWindow = -1;
    started.fillError = PIX_ERR_BAD_BASIC_RESOLUTION;
    started.SetPageSides(true, started.HasBackSide());
    const LONG window = started.Window.GetLong(0);
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [&] { started.DecideReSampling(nullptr); });
    EXPECT_EQ(started.filled, (std::vector<std::pair<LONG, bool>>{{1, true}, {-1, false}}));
    EXPECT_EQ(started.Window.GetLong(0), window);
    EXPECT_TRUE(started.IsFrontSide());
}

TEST_F(ReSampling, TheDispatcherRunsNothingWhileReSamplingIsNotNeeded) {
    ReSamplingDriver& started = Started();
    for (const LONG step : {7, 200, 400, 500, 600, 700, 800, 900, 1000, 12345})
        EXPECT_FALSE(started.ReSamplingProc(nullptr, step, 0)) << step;
}

// Needed (automatic size): the empty steps (400, 500, 700, 800, 900), the direction notice with
// recognition off, the size notice, which the driver class does not offer, and the blank-skip
// code notice without blank skip run and answer true without a command, an unknown step false.
TEST_F(ReSampling, TheDispatcherRunsTheStepsOfThePage) {
    ReSamplingDriver& started = Started();
    Switch(started.TagAutoSize, 1);
    EXPECT_TRUE(started.IsReSamplingNeeded());
    for (const LONG step : {7, 200, 400, 500, 600, 700, 800, 900})
        for (const BYTE flag : {BYTE{0}, BYTE{1}})
            EXPECT_TRUE(started.ReSamplingProc(nullptr, step, flag)) << step << " " << int{flag};
    // No re-scan was set up.
    EXPECT_FALSE(started.m_Commands.m_ScannerState.IsSet(ScannerStateMask::ParameterSet));
    EXPECT_FALSE(started.ReSamplingProc(nullptr, 12345, 0));
}

}  // namespace
