// The scan area on the maker's driver: stored in inches, shown in pixels at the paired
// resolution, rationals brought into 16 bits before they are stored, one value for all windows,
// the area withheld while it cannot be chosen (the pixel members then offer what they show),
// and the texts in the Units unit with the language's decimal separator.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "runtime/IsisRuntime.h"
#include "settings/geometry/AreaBehaviours.h"
#include "support/ParameterNames.h"

namespace {

// Lets a test open the chute through a plain flag, which is read at each call and so works after
// the driver has started. Notices for the panel are dropped, as these tests look only at the area.
class AreaDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;
    bool IsBizChuteOpened() override { return chuteOpen; }
    void SendSettingsToPanel(LONG, LONG) override {}
    bool chuteOpen = false;
};

class ScanArea : public MakerDriverTest {
protected:
    void TearDown() override {
        IsisRuntime::SetLanguage(1033);
        MakerDriverTest::TearDown();
    }
    // `front` is passed on with one back window; a front count of 2 gives the driver several
    // windows. The resolution is fixed at 300 dpi, so half an inch is 150 pixels throughout.
    AreaDriver& Started(LONG front = 1) {
        auto made = std::make_unique<AreaDriver>(TestModel(), front, 1);
        AreaDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.XResolution.SetRational(0, SDKRatC(300, 1));
        return started;
    }
    // What a member holds, without any rule.
    static SDKRatC Stored(SDKTagBaseC& tag) {
        // The qualified call bypasses the member's override, which may fit the value into the
        // choice or withhold it. The cast to a reference throws if the member is not a rational
        // one, so a wrong argument fails the test instead of giving a false value.
        return dynamic_cast<SDKTagRatC&>(tag).SDKTagRatC::GetRational(0);
    }
};

struct FitCase {
    const char* title;
    LONG numerator;
    LONG denominator;
    SDKRatC fitted;
};

void PrintTo(const FitCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SixteenBits : public ::testing::TestWithParam<FitCase> {};

TEST_P(SixteenBits, NumeratorAndDenominatorAreHalvedTogether) {
    const FitCase& test = GetParam();
    const SDKRatC fitted = FitRationalInto16Bits(SDKRatC(test.numerator, test.denominator));
    // Both parts are compared, not just the value, so a fraction of equal size in other terms
    // would fail.
    EXPECT_EQ(fitted.Numerator(), test.fitted.Numerator());
    EXPECT_EQ(fitted.Denominator(), test.fitted.Denominator());
}

// Both parts are halved until each fits: 100000/300000 becomes 6250/18750 after four halvings,
// which is 1/3. Halving can lose precision: 100000/3 goes to 50000/1 and then 25000/0, and the 0
// counts as 1. The -32768 row pins the lower limit, which must not start another halving.
const FitCase kFitCases[] = {
    {"four halvings to a third", 100000, 300000, SDKRatC(1, 3)},
    {"a denominator halved to nothing counts as 1", 100000, 3, SDKRatC(25000, 1)},
    {"a usual value stays", 17, 2, SDKRatC(17, 2)},
    {"the smallest 16-bit numerator stays", -32768, 32767, SDKRatC(-32768, 32767)},
    {"a numerator of 0 is not halved", 0, 100000, SDKRatC(0, 1)},
};

INSTANTIATE_TEST_SUITE_P(Fit, SixteenBits, ::testing::ValuesIn(kFitCases),
                         tovex::test::TitleName());

TEST_F(ScanArea, InchesArePixelsAtThePairedResolutionBothWays) {
    AreaDriver& d = Started();
    d.XPositionInch.SetRational(0, SDKRatC(1, 3));
    // 1/3 inch * 300 dpi = 100 pixels. Backwards, 150 pixels are stored as 150/300 = 1/2 inch, and
    // 60 vertical pixels as 1/5, although only the horizontal resolution was set.
    EXPECT_EQ(d.XPosition.GetPixels(0), 100);
    EXPECT_EQ(d.XPosition.GetLong(0), 100);
    d.XPosition.SetLong(0, 150);
    EXPECT_EQ(Stored(d.XPositionInch), SDKRatC(1, 2));
    d.YPosition.SetFromPixels(0, 60);
    EXPECT_EQ(Stored(d.YPositionInch), SDKRatC(1, 5));
    // Without UseOldAffects a new resolution changes the pixels, never the stored area; with it
    // (its default) the area goes back to its defaults.
    d.UseOldAffects.SetLong(0, 0);
    // The stored 1/2 inch stays and is now shown as 1/2 * 200 = 100 pixels.
    d.XResolution.SetRational(0, SDKRatC(200, 1));
    EXPECT_EQ(d.XPosition.GetPixels(0), 100);
    EXPECT_EQ(Stored(d.XPositionInch), SDKRatC(1, 2));
    d.UseOldAffects.SetLong(0, 1);
    d.XResolution.SetRational(0, SDKRatC(300, 1));
    EXPECT_EQ(d.XPosition.GetPixels(0), 0);
}

TEST_F(ScanArea, RationalsBeyondSixteenBitsAreFittedBeforeTheyAreStored) {
    AreaDriver& d = Started();
    d.XPositionInch.SetRational(0, SDKRatC(100000, 300000));
    EXPECT_EQ(Stored(d.XPositionInch), SDKRatC(1, 3));
    d.ImageWidthInch.SetRational(0, SDKRatC(100000, 3));
    EXPECT_EQ(Stored(d.ImageWidthInch), SDKRatC(25000, 1));
    // Read, the width is fitted into its choice: what is left of the area.
    SDKChoicePtrC widths = d.ImageWidthInch.GetChoice();
    // The stored 25000 inches and the width read are different things: reading limits the value,
    // storing does not. The expected width is taken from the choice itself, so the test does not
    // depend on the size of the model's area.
    EXPECT_EQ(d.ImageWidthInch.GetRational(0), widths->GetRational(0xFFFE));
}

TEST_F(ScanArea, AChangedAreaClearsTheSelectedPreference) {
    AreaDriver& d = Started();
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    // The position is already 0, so this set changes nothing and the preference stays. Only the
    // 1/4 inch below is a change.
    d.YPositionInch.SetRational(0, SDKRatC(0, 1));
    EXPECT_TRUE(PreferenceSelected());
    d.YPositionInch.SetRational(0, SDKRatC(1, 4));
    EXPECT_FALSE(PreferenceSelected());
}

TEST_F(ScanArea, AutomaticSizeWithholdsTheAreaAndThePixelsOfferWhatTheyShow) {
    AreaDriver& d = Started();
    d.ImageWidthInch.SetRational(0, SDKRatC(4, 1));
    d.XPositionInch.SetRational(0, SDKRatC(1, 2));
    // Checked beforehand, so that the refusals below can only come from the automatic size.
    ASSERT_TRUE(d.XPositionInch.IsEnabled());
    d.TagAutoSize.SetLong(0, 1);
    for (SDKTagBaseC* inch :
         {static_cast<SDKTagBaseC*>(&d.XPositionInch), static_cast<SDKTagBaseC*>(&d.YPositionInch),
          static_cast<SDKTagBaseC*>(&d.ImageWidthInch),
          static_cast<SDKTagBaseC*>(&d.ImageLengthInch)}) {
        EXPECT_FALSE(inch->IsEnabled()) << inch->GetName();
    }
    // The position of 1/2 inch set above would be 150 pixels, but a withheld position shows 0 and
    // offers just that. The width is expected to offer what its inch member reads, turned into
    // pixels at 300 dpi.
    EXPECT_EQ(ChoiceValues(d.XPosition), std::vector<LONG>{0});
    const LONG width = (d.ImageWidthInch.GetRational(0) * SDKRatC(300, 1)).ToLong();
    EXPECT_EQ(ChoiceValues(d.ImageWidth), std::vector<LONG>{width});
    EXPECT_STREQ(d.ImageWidthInch.GetValueText(0, 0), "Auto");
    d.TagAutoSize.SetLong(0, 0);
    EXPECT_TRUE(d.XPositionInch.IsEnabled());
    // Once the area can be chosen again, the pixel member offers a range and not its one shown
    // value.
    EXPECT_GT(ChoiceValues(d.XPosition).size(), 1u);
}

TEST_F(ScanArea, TheChuteWithholdsThePositionsOnly) {
    AreaDriver& d = Started();
    d.chuteOpen = true;
    EXPECT_FALSE(d.XPositionInch.IsEnabled());
    EXPECT_FALSE(d.YPositionInch.IsEnabled());
    EXPECT_TRUE(d.ImageWidthInch.IsEnabled());
    EXPECT_TRUE(d.ImageLengthInch.IsEnabled());
}

TEST_F(ScanArea, TextsFollowTheUnitAndTheLanguagesSeparator) {
    AreaDriver& d = Started();
    d.XPositionInch.SetRational(0, SDKRatC(1, 2));
    d.Units.SetLong(0, 0);
    // Unit 0 is pixels: 1/2 inch * 300 dpi, here without the trailing space that the margin's text
    // has.
    EXPECT_STREQ(d.XPositionInch.GetValueText(0, 0), "150");
    d.Units.SetLong(0, 2);
    const std::string point = d.XPositionInch.GetValueText(0, 0);
    // The point must be there before it is replaced further down; a failed search would give an
    // index outside the string.
    ASSERT_NE(point.find('.'), std::string::npos) << point;
    IsisRuntime::SetLanguage(1031);
    const std::string comma = d.XPositionInch.GetValueText(0, 0);
    // The expected text is made from the first one by exchanging the separator, so the digits and
    // the unit must be the same in both languages.
    std::string expected = point;
    expected[expected.find('.')] = ',';
    EXPECT_EQ(comma, expected);
    // A text with the language's separator is read back as the same length.
    d.XPositionInch.SetValueText("2,54cm", 0);
    EXPECT_EQ(Stored(d.XPositionInch), SDKRatC(1, 1));
}

TEST_F(ScanArea, EveryAreaMemberHoldsOneValueForAllWindows) {
    AreaDriver& d = Started(2);
    for (SDKTagBaseC* area :
         {static_cast<SDKTagBaseC*>(&d.XPositionInch), static_cast<SDKTagBaseC*>(&d.ImageLength),
          static_cast<SDKTagBaseC*>(&d.XPosition), static_cast<SDKTagBaseC*>(&d.ImageWidthInch)}) {
        EXPECT_FALSE(area->IsPerWindow()) << area->GetName();
    }
    // The value is set while window 2 is selected and read with -1 selected. A value kept per
    // window would not carry over.
    d.Window.SetLong(0, 2);
    d.XPositionInch.SetRational(0, SDKRatC(1, 4));
    d.Window.SetLong(0, -1);
    EXPECT_EQ(d.XPositionInch.GetRational(0), SDKRatC(1, 4));
    d.Window.SetLong(0, 0);
}

}  // namespace
