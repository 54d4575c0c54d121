// The scan flow's settings and the scan limits on the maker's driver: the feeder facts without
// the flatbed bit where no flatbed is usable, choices built from each driver's own
// capabilities, scanning ahead and its copy, the page sides FrontBack derives, and the scan
// limits a resolution change moves (page rotation exchanging width and length).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "RotatedPageSize.h"
#include "support/ParameterNames.h"
#include "tovex/wait_testing.h"

namespace {

// The scanner's extent in dots (64 at the current resolution across and along; 10205 across
// and 16800 along at 1200 dpi), and the vertical resolution following the horizontal one for
// every image kind.
std::vector<SDKCapabilityPair> LimitsModel(std::vector<SDKCapabilityPair> more = {}) {
    std::vector<SDKCapabilityPair> pairs = {{3101, 64}, {3103, 10205}, {3105, 64}, {3107, 16800},
                                            {8000, 2},  {9000, 2},     {10000, 2}};
    pairs.insert(pairs.end(), more.begin(), more.end());
    return TestModel(std::move(pairs));
}

class ScanFlowDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;

    bool IsFlatbedReported() override { return flatbedReported; }
    bool IsBizChuteOpened() override { return chuteOpen; }
    void SendSettingsToPanel(LONG tag, LONG code) override { panelNotices.push_back({tag, code}); }

    bool flatbedReported = true;
    bool chuteOpen = false;
    std::vector<std::pair<LONG, LONG>> panelNotices;
};

class ScanFlowAndLimits : public MakerDriverTest {
protected:
    ScanFlowDriver& Started(std::vector<SDKCapabilityPair> pairs = LimitsModel()) {
        auto made = std::make_unique<ScanFlowDriver>(std::move(pairs));
        ScanFlowDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        // The limits count the largest extent at 1200 dpi.
        started.m_Lifecycle.m_lMaxXResolution = 1200;
        started.m_Lifecycle.m_lMaxYResolution = 1200;
        return started;
    }
};

TEST_F(ScanFlowAndLimits, TheFeederLosesItsFlatbedBitWhereNoFlatbedIsUsable) {
    ScanFlowDriver& flow = Started();
    ASSERT_NE(flow.Feeder.GetLong(0) & 0x2, 0);
    const struct {
        const char* title;
        bool reported;
        bool chute;
        LONG spread;
    } cases[] = {{"no flatbed reported", false, false, 0},
                 {"the chute open", true, true, 0},
                 {"spread pages", true, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        flow.flatbedReported = c.reported;
        flow.chuteOpen = c.chute;
        flow.TagSpreadSize.SetLong(0, c.spread);
        EXPECT_EQ(ChoiceValues(flow.Feeder).size(), 1u);
        EXPECT_EQ(flow.Feeder.GetLong(0) & 0x2, 0);
        flow.flatbedReported = true;
        flow.chuteOpen = false;
        flow.TagSpreadSize.SetLong(0, 0);
        EXPECT_NE(flow.Feeder.GetLong(0) & 0x2, 0);
    }
}

// Two drivers of one process with different capabilities: each offers its own.
TEST_F(ScanFlowAndLimits, ChoicesComeFromEachDriversOwnCapabilities) {
    ScanFlowDriver& first = Started(LimitsModel({{11101, 50}}));
    EXPECT_EQ(ChoiceValues(first.MaxPages), (std::vector<LONG>{50}));
    const LONG firstFeeder = first.Feeder.GetLong(0);
    first.ApplicationClose();
    driver.reset();
    ScanFlowDriver& second = Started(LimitsModel({{11101, 80}, {11100, 0x0001}}));
    EXPECT_EQ(ChoiceValues(second.MaxPages), (std::vector<LONG>{80}));
    EXPECT_NE(second.Feeder.GetLong(0), firstFeeder);
    EXPECT_EQ(ChoiceValues(second.ScanAheadMaxPages), (std::vector<LONG>{0}));
    second.SetBulkSetting(true);
    EXPECT_EQ(ChoiceValues(second.ManualTimeout), (std::vector<LONG>{0, -1}));
    second.SetBulkSetting(false);
}

TEST_F(ScanFlowAndLimits, ScanAheadAndItsCopy) {
    ScanFlowDriver& flow = Started();
    flow.ScanAhead.SetLong(0, 1);
    EXPECT_EQ(flow.ScanAheadEx.GetLong(0), 1);
    // The copy stores its own value only.
    flow.ScanAheadEx.SetLong(0, 0);
    EXPECT_EQ(flow.ScanAhead.GetLong(0), 1);
    // Writing 0 asks the scan to stop only for the set: the request is as before afterwards.
    for (const bool requested : {false, true}) {
        SCOPED_TRACE(requested);
        flow.SetScanStopRequest(requested);
        flow.ScanAhead.SetLong(0, 0);
        EXPECT_EQ(flow.IsScanStopRequested(), requested);
        flow.ScanAhead.SetLong(0, 1);
    }
    flow.SetScanStopRequest(false);
    // A restore that changes the value drops the selected preference.
    flow.ScanAhead.SaveValue();
    flow.ScanAhead.SetLong(0, 0);
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    flow.ScanAhead.RestoreValue();
    EXPECT_EQ(flow.ScanAhead.GetLong(0), 1);
    EXPECT_STREQ(flow.UserPreference.GetAscii(), "");
}

// FrontBack's read derives the page sides from the read page; its set only sets the front.
struct SidesCase {
    const char* title;
    std::vector<std::pair<const char*, LONG>> settings;
    bool front;
    bool backSide;
};

void PrintTo(const SidesCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const SidesCase kSidesCases[] = {
    {"feeder front only", {{"ScanType", 3}}, true, false},
    {"duplex", {{"ScanType", 4}}, true, true},
    {"flatbed", {{"ScanType", 2}}, true, false},
    {"spread pages on the feeder", {{"ScanSide", 8}}, true, true},
    {"blank skip on both sides", {{"ScanType", 3}, {"TagReadPage", 6}}, true, true},
};

class PageSides : public ScanFlowAndLimits, public ::testing::WithParamInterface<SidesCase> {};

TEST_P(PageSides, FrontBackDerivesTheSidesFromTheReadPage) {
    const SidesCase& test = GetParam();
    ScanFlowDriver& flow = Started();
    for (const auto& [name, value] : test.settings) {
        SDKTagBaseC* tag = flow.FindTagByName(name);
        ASSERT_NE(tag, nullptr) << name;
        tag->SetLong(0, value);
    }
    flow.FrontBack.SetLong(0, 0);
    EXPECT_FALSE(flow.IsFrontSide());
    EXPECT_FALSE(flow.IsFrontFirst());
    EXPECT_EQ(flow.FrontBack.GetLong(0), test.front ? 1 : 0);
    EXPECT_EQ(flow.IsFrontSide(), test.front);
    EXPECT_EQ(flow.HasBackSide(), test.backSide);
    EXPECT_EQ(flow.FrontBack.UserGetLong(0), test.front ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, PageSides, ::testing::ValuesIn(kSidesCases),
                         tovex::test::TitleName());

// The scan thread reads the page sides while the application sets them through FrontBack.
TEST_F(ScanFlowAndLimits, ThePageSidesAreReadWhileTheyAreSet) {
    ScanFlowDriver& flow = Started();
    constexpr int Rounds = 2000;
    int frontSeen = 0;
    int backSeen = 0;
    {
        tovex::platform::TestThread reader([&] {
            for (int round = 0; round < Rounds; ++round) {
                frontSeen += flow.IsFrontSide() && flow.IsFrontFirst() ? 1 : 0;
                backSeen += flow.HasBackSide() ? 1 : 0;
            }
        });
        for (int round = 0; round < Rounds; ++round) {
            flow.FrontBack.SetLong(0, round % 2);
        }
        reader.join();
    }
    EXPECT_LE(frontSeen, Rounds);
    EXPECT_LE(backSeen, Rounds);
    flow.FrontBack.SetLong(0, 1);
    EXPECT_TRUE(flow.IsFrontSide());
    EXPECT_TRUE(flow.IsFrontFirst());
}

// The largest extent does not depend on the resolution; the smallest is 64 dots at it. Page
// rotation exchanges width and length.
struct LimitsCase {
    const char* title;
    LONG rotation;
    LONG resolution;
    SDKRatC minimumWidth;
    SDKRatC maximumWidth;
    SDKRatC minimumLength;
    SDKRatC maximumLength;
};

void PrintTo(const LimitsCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const LimitsCase kLimitsCases[] = {
    {"400 dpi", 0, 400, SDKRatC(64, 400), SDKRatC(10205, 1200), SDKRatC(64, 400),
     SDKRatC(16800, 1200)},
    {"rotated at 200 dpi", 1, 200, SDKRatC(64, 200), SDKRatC(14, 1), SDKRatC(64, 200),
     SDKRatC(10205, 1200)},
};

class ScanLimits : public ScanFlowAndLimits, public ::testing::WithParamInterface<LimitsCase> {};

TEST_P(ScanLimits, AResolutionChangeMovesTheScanLimits) {
    const LimitsCase& test = GetParam();
    ScanFlowDriver& flow = Started();
    flow.m_Caps.m_lOptionUnits = test.rotation != 0 ? 0x8 : 0;
    tovex::test::SelectRotatedPageSize(flow, test.rotation != 0);
    ASSERT_EQ(flow.TagRotationPage.GetLong(0), test.rotation);
    flow.panelNotices.clear();
    flow.XResolution.SetRational(0, SDKRatC(test.resolution, 1));
    const SDKCapabilitiesC& limits = flow.Capabilities();
    EXPECT_EQ(limits.m_MinWidth, test.minimumWidth);
    EXPECT_EQ(limits.m_MaxWidth, test.maximumWidth);
    EXPECT_EQ(limits.m_MinLength, test.minimumLength);
    EXPECT_EQ(limits.m_MaxLength, test.maximumLength);
    // The panel hears of the horizontal resolution, and of the vertical one set by itself.
    const auto heard = [&flow](LONG number) {
        return std::find(flow.panelNotices.begin(), flow.panelNotices.end(),
                         std::pair<LONG, LONG>{number, 0x17}) != flow.panelNotices.end();
    };
    EXPECT_TRUE(heard(282));
    flow.panelNotices.clear();
    flow.YResolution.SetRational(0, SDKRatC(150, 1));
    EXPECT_TRUE(heard(283));
    EXPECT_EQ(limits.m_MinLength, SDKRatC(64, 150));
}

INSTANTIATE_TEST_SUITE_P(Limits, ScanLimits, ::testing::ValuesIn(kLimitsCases),
                         tovex::test::TitleName());

TEST_F(ScanFlowAndLimits, TheSameResolutionChangesNothing) {
    ScanFlowDriver& flow = Started();
    flow.XResolution.SetRational(0, SDKRatC(300, 1));
    flow.SetExtentLimits(false, SDKRatC(1, 1), SDKRatC(2, 1));
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    flow.panelNotices.clear();
    flow.XResolution.SetRational(0, SDKRatC(300, 1));
    EXPECT_EQ(flow.Capabilities().m_MaxWidth, SDKRatC(2, 1));
    EXPECT_STREQ(flow.UserPreference.GetAscii(), "Mine");
    EXPECT_TRUE(flow.panelNotices.empty());
}

}  // namespace
