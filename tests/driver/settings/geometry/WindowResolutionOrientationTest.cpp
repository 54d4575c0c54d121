// The resolutions and orientations on the maker's driver: the two resolutions stay equal, a
// driver dialog can withhold them (they keep showing their value), they keep one value per
// window only on a multi-window driver and show "<n> dpi"; the orientation choices follow the
// capability and the model's flags, built from each driver's own fields, and the views
// (PageOrientation, TotalOrientation) read and set the two stored orientations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"

namespace {

using Values = std::vector<LONG>;

// The test model with the orientation capability, the vertical resolution following the
// horizontal one for every image kind and, with `wide`, a scanner as wide as Legal is long (so
// that the kit offers every quarter turn).
std::vector<SDKCapabilityPair> OrientationModel(bool wide = false) {
    // The first pair turns the orientation capability on. The other three, one for each image
    // kind, tie the vertical resolution to the horizontal one.
    std::vector<SDKCapabilityPair> pairs = {{13000, 1}, {8000, 2}, {9000, 2}, {10000, 2}};
    if (wide) {
        // The pair carries only the address of the text, as an integer. The address must therefore
        // outlive this function, which a string literal does.
        static const char* const fourteen = "14";
        pairs.push_back({3102 | CapabilityText, reinterpret_cast<LONG_PTR>(fourteen)});
    }
    return TestModel(std::move(pairs));
}

// Keeps the notices for the panel in a list of its own instead of passing them to the base driver.
class GeometryDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;
    void SendSettingsToPanel(LONG tag, LONG code) override { panelNotices.push_back({tag, code}); }
    std::vector<std::pair<LONG, LONG>> panelNotices;
};

class ResolutionAndOrientation : public MakerDriverTest {
protected:
    // The window is made only by tests that need a dialog, so it may be null here. Those tests set
    // the driver's dialog handle back to null before they end, so the driver is not left with the
    // handle of a destroyed window.
    void TearDown() override {
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
        MakerDriverTest::TearDown();
    }
    // Sets no resolution, unlike the fixtures of the area and margin tests: tests here begin with
    // the driver's default of 300 dpi. Giving more than one front window makes a multi-window
    // driver.
    GeometryDriver& Started(std::vector<SDKCapabilityPair> pairs = OrientationModel(),
                            LONG front = 1, LONG back = 1) {
        auto made = std::make_unique<GeometryDriver>(std::move(pairs), front, back);
        GeometryDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        return started;
    }
    // Stands in for an open driver dialog with a real window handle. It uses a window class the
    // system already has and no visible style, so nothing appears on the screen. It is created on
    // first use and shared for the rest of the test.
    HWND DialogWindow() {
        if (window_ == nullptr) {
            window_ = CreateWindowExA(0, "Static", "settings", WS_POPUP, 0, 0, 100, 50, nullptr,
                                      nullptr, nullptr, nullptr);
        }
        return window_;
    }

private:
    // Owned by the fixture and destroyed in TearDown.
    HWND window_ = nullptr;
};

struct PairCase {
    const char* title;
    bool setHorizontal;
    LONG resolution;
};

void PrintTo(const PairCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class ResolutionPair : public ResolutionAndOrientation,
                       public ::testing::WithParamInterface<PairCase> {};

TEST_P(ResolutionPair, EitherResolutionSetsBoth) {
    const PairCase& test = GetParam();
    GeometryDriver& d = Started();
    // The two resolutions can be of different types, so both are cast to their common base to let
    // one reference stand for either.
    SDKTagBaseC& set = test.setHorizontal ? static_cast<SDKTagBaseC&>(d.XResolution)
                                          : static_cast<SDKTagBaseC&>(d.YResolution);
    set.SetRational(0, SDKRatC(test.resolution, 1));
    EXPECT_EQ(d.XResolution.GetRational(0), SDKRatC(test.resolution, 1));
    EXPECT_EQ(d.YResolution.GetRational(0), SDKRatC(test.resolution, 1));
    // And back.
    set.SetRational(0, SDKRatC(300, 1));
    EXPECT_EQ(d.XResolution.GetRational(0), SDKRatC(300, 1));
    EXPECT_EQ(d.YResolution.GetRational(0), SDKRatC(300, 1));
}

const PairCase kPairCases[] = {{"horizontal 400", true, 400}, {"vertical 200", false, 200}};

INSTANTIATE_TEST_SUITE_P(Pairs, ResolutionPair, ::testing::ValuesIn(kPairCases),
                         tovex::test::TitleName());

TEST_F(ResolutionAndOrientation, SubWindowsAreNeverSelectable) {
    GeometryDriver& d = Started();
    EXPECT_EQ(ChoiceValues(d.SubWindow), Values{0});
    // 1 is not among the offered values, so the member must still read 0 afterwards.
    d.SubWindow.SetLong(0, 1);
    EXPECT_EQ(d.SubWindow.GetLong(0), 0);
    EXPECT_FALSE(d.SubWindow.IsSaveable());
}

TEST_F(ResolutionAndOrientation, ResolutionsShowDotsPerInchAndAreNeverTakenFromTheScanSide) {
    GeometryDriver& d = Started();
    const Values offered = ChoiceValues(d.XResolution);
    const auto at = std::find(offered.begin(), offered.end(), 300);
    ASSERT_NE(at, offered.end());
    // The choice text is asked for by position, not by value. The position of 300 is looked up
    // because it depends on the resolutions the model offers.
    const LONG entry = static_cast<LONG>(at - offered.begin());
    EXPECT_STREQ(d.XResolution.GetChoiceText(entry, 0), "300 dpi");
    EXPECT_FALSE(d.XResolution.IsSticky());
    EXPECT_FALSE(d.YResolution.IsSticky());
}

TEST_F(ResolutionAndOrientation, AnOpenDialogWithTheResolutionGroupWithholdsBothResolutions) {
    GeometryDriver& d = Started();
    // A value other than the default 300, so that the checks below can tell a kept value from one
    // that fell back to the default.
    d.XResolution.SetRational(0, SDKRatC(200, 1));
    d.DisableTags.SetLong(0, DisableTagsC::GroupResolution);
    // Naming the group is not enough by itself: the resolution is withheld only while a dialog
    // window is set as well.
    EXPECT_TRUE(d.XResolution.IsEnabled());
    d.m_Dialog.m_hDialogWindow = DialogWindow();
    for (SDKTagBaseC* tag :
         {static_cast<SDKTagBaseC*>(&d.XResolution), static_cast<SDKTagBaseC*>(&d.YResolution)}) {
        SCOPED_TRACE(tag->GetName());
        EXPECT_FALSE(tag->IsEnabled());
        // Withheld, the resolution still shows its value, the only one offered.
        EXPECT_EQ(tag->GetRational(0), SDKRatC(200, 1));
        SDKChoicePtrC offered = tag->GetChoice();
        ASSERT_EQ(offered->GetCount(), 1);
        EXPECT_EQ(offered->GetRational(0), SDKRatC(200, 1));
    }
    // Without the dialog the resolution is free again, although the group is still named in
    // DisableTags.
    d.m_Dialog.m_hDialogWindow = nullptr;
    EXPECT_TRUE(d.YResolution.IsEnabled());
}

TEST_F(ResolutionAndOrientation, ResolutionsKeepAValuePerWindowOnlyOnAMultiWindowDriver) {
    // Works in two passes: the call with a null array only returns the count, and the second fills
    // an array of that size. Names are collected rather than pointers, so the result does not
    // depend on the driver staying alive.
    const auto indexed = [](TestMakerDriver& maker) {
        std::vector<std::string> names;
        const LONG count = maker.CollectWindowIndexedTags(nullptr, true);
        std::vector<SDKTagBaseC*> tags(static_cast<size_t>(count));
        maker.CollectWindowIndexedTags(tags.data(), true);
        for (SDKTagBaseC* tag : tags) {
            names.emplace_back(tag->GetName());
        }
        return names;
    };
    const auto has = [](const std::vector<std::string>& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::vector<std::string> names = indexed(Started());
    EXPECT_FALSE(has(names, "XResolution"));
    EXPECT_FALSE(has(names, "YResolution"));
    // The single-window driver is closed and destroyed before the next one is made. References to
    // it and to its members end here.
    driver->ApplicationClose();
    driver.reset();
    GeometryDriver& several = Started(OrientationModel(), 2, 1);
    names = indexed(several);
    EXPECT_TRUE(has(names, "XResolution"));
    EXPECT_TRUE(has(names, "YResolution"));
    // One value per window: window 2 keeps its own resolution.
    several.Window.SetLong(0, 2);
    // Set while window 2 is selected, so window 1 must still read the 300 it started with and
    // window 2 its own 150 when selected again.
    several.XResolution.UserSetRational(0, SDKRatC(150, 1));
    several.Window.SetLong(0, 1);
    EXPECT_EQ(several.XResolution.GetRational(0), SDKRatC(300, 1));
    several.Window.SetLong(0, 2);
    EXPECT_EQ(several.XResolution.GetRational(0), SDKRatC(150, 1));
    several.Window.SetLong(0, 0);
}

// One model setup with both expected lists. `capability` and `maximumWidth` go into the driver as
// capability pairs, while the two flags are written to its fields after the start.
struct OrientationCase {
    const char* title;
    LONG capability;
    bool scanChoices;
    bool dataChoices;
    const char* maximumWidth;
    Values scan;
    Values data;
};

void PrintTo(const OrientationCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class OrientationChoices : public ResolutionAndOrientation,
                           public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(OrientationChoices, FollowTheCapabilityAndTheModelsFlags) {
    const OrientationCase& test = GetParam();
    // The width is passed as an address only. The texts are literals in the case table, so they
    // outlast the driver.
    GeometryDriver& d = Started(
        TestModel({{13000, test.capability},
                   {3102 | CapabilityText, reinterpret_cast<LONG_PTR>(test.maximumWidth)}}));
    // Set after the start and before the first request for a choice, which then has to follow
    // them.
    d.m_Caps.m_bScanOrientationChoices = test.scanChoices;
    d.m_Caps.m_bDataOrientationChoices = test.dataChoices;
    EXPECT_EQ(ChoiceValues(d.ScanOrientation), test.scan);
    EXPECT_EQ(ChoiceValues(d.DataOrientation), test.data);
}

// A width of 14 inches takes a Legal page lying sideways, so all four turns are offered. With 8
// 1/2 it does not fit, which leaves 1 and 3 for scanning, while the data can still be turned every
// way. Each flag limits only its own list to 1; without the capability both lists are just 1,
// whatever the flags say.
const OrientationCase kOrientationCases[] = {
    {"the kit's quarter turns", 1, true, true, "14", {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"the kit's half turns for a long page", 1, true, true, "8 1/2", {1, 3}, {1, 2, 3, 4}},
    {"the model without scan orientations", 1, false, true, "14", {1}, {1, 2, 3, 4}},
    {"no data orientations", 1, true, false, "14", {1, 2, 3, 4}, {1}},
    {"no orientation capability", 0, true, true, "14", {1}, {1}},
};

INSTANTIATE_TEST_SUITE_P(Orientations, OrientationChoices, ::testing::ValuesIn(kOrientationCases),
                         tovex::test::TitleName());

TEST_F(ResolutionAndOrientation, OrientationTextsAndTheDefaultsOfEachDriver) {
    GeometryDriver& first = Started(OrientationModel(true));
    // Entries count from 0 and values from 1, in steps of 90 degrees: entry 3 is value 4, which is
    // 270 degrees.
    EXPECT_STREQ(first.ScanOrientation.GetChoiceText(0, 0), "0 degrees");
    EXPECT_STREQ(first.ScanOrientation.GetChoiceText(3, 0), "270 degrees");
    EXPECT_EQ(first.DataOrientation.GetTwainInfo(), 0x8069);
    EXPECT_EQ(first.DataOrientation.GetChoice()->GetLongDefault(0), 1);
    // The defaults come from the driver's fields at every call, never from the first call's.
    first.m_Caps.m_lOrientationValues = {1, 3, 2};
    EXPECT_EQ(first.DataOrientation.GetChoice()->GetLongDefault(0), 2);
    EXPECT_EQ(first.DataOrientation.GetDisabledValue(), 2);
    EXPECT_EQ(first.ScanOrientation.GetChoice()->GetLongDefault(0), 3);
}

TEST_F(ResolutionAndOrientation, TheViewsReadAndSetTheStoredOrientations) {
    GeometryDriver& d = Started();
    d.DataOrientation.SetLong(0, 4);
    EXPECT_EQ(d.PageOrientation.GetLong(0), 2);
    // Put back to 1, so that the page orientation of 2 read below can only come from setting the
    // total.
    d.DataOrientation.SetLong(0, 1);
    SDKTagBaseC* total = d.FindTagByName("TotalOrientation");
    ASSERT_NE(total, nullptr);
    // A total of 6 is split into page 2 and feed 2, and reading puts these together to 6 again.
    total->SetLong(0, 6);
    EXPECT_EQ(d.PageOrientation.GetLong(0), 2);
    EXPECT_EQ(d.FeedOrientation.GetLong(0), 2);
    EXPECT_EQ(total->GetLong(0), 6);
}

TEST_F(ResolutionAndOrientation, AScanOrientationChangeTurnsThePageUnlessTheModelKeepsIt) {
    GeometryDriver& d = Started(OrientationModel(true));
    // A quarter turn of the scan turns the page too, from 1 to 2. The half turn that follows,
    // value 3, brings the page back to 1.
    d.ScanOrientation.SetLong(0, 2);
    EXPECT_EQ(d.ScanOrientation.GetLong(0), 2);
    EXPECT_EQ(d.PageOrientation.GetLong(0), 2);
    d.ScanOrientation.SetLong(0, 3);
    EXPECT_EQ(d.PageOrientation.GetLong(0), 1);
    // A model that keeps the page orientation: only the scan orientation changes.
    d.ScanOrientation.SetLong(0, 1);
    d.m_Caps.m_bScanOrientationSwitch = true;
    d.ScanOrientation.SetLong(0, 2);
    EXPECT_EQ(d.ScanOrientation.GetLong(0), 2);
    EXPECT_EQ(d.PageOrientation.GetLong(0), 1);
}

// The modes an application ruled out stay while a driver dialog is open; defaults applied with
// no dialog open clear them.
TEST_F(ResolutionAndOrientation, TheModeLimitKeepsItsValueWhileADialogIsOpen) {
    GeometryDriver& d = Started();
    d.ModeLimit.SetLong(0, 0x80);
    d.m_Dialog.m_hDialogWindow = DialogWindow();
    // With the dialog window set, applying the default must leave 0x80 alone. The same call
    // further down, with the handle back to null, gives 0, so the open dialog is the only
    // difference between the two.
    d.ModeLimit.SetDefault();
    EXPECT_EQ(d.ModeLimit.GetLong(0), 0x80);
    d.m_Dialog.m_hDialogWindow = nullptr;
    d.ModeLimit.SetDefault();
    EXPECT_EQ(d.ModeLimit.GetLong(0), 0);
}

}  // namespace
