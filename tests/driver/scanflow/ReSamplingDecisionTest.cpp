// The re-sampling decision and the step dispatcher: one table of decisions (all off, the images
// a page must give, an automatic-size entry that does not count, direction recognition,
// enhanced colour, two-sided scans alike, blank skip judged by the scanner or re-sampled), a
// decision kept for the page, automatic size refused with PIX_ERR_SOFTWARE until its size notice
// exists; the dispatcher runs nothing while re-sampling is not needed and ignores unknown steps.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "imaging/params/CFilterParams.h"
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
    bool capable = false;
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
    // The windows of the sheet are not automatic-size-only.
    EXPECT_EQ(started.m_ScanSupport.m_bMulti_ReSamplingAutoSizeOnly[0], 0);
    EXPECT_EQ(started.GetReSamplingAutoSizeOnly(1), false);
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

// Its size notice is not built: a clear error, the page not decided.
TEST_F(ReSampling, AutomaticSizeIsRefusedUntilItsSizeNoticeExists) {
    ReSamplingDriver& started = Started();
    Switch(started.TagAutoSize, 1);
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { started.DecideReSampling(nullptr); });
    EXPECT_FALSE(ReSamplingState::IsDecided(started.m_Commands.m_ReSamplingState));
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
