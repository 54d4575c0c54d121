// The gamma settings on the maker's driver: the defaults of the curves and their companions, the
// selection by GammaColor, the computed curve, the limits of the factors and curves, the texts,
// and the change notices of Gamma.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "runtime/IsisRuntime.h"
#include "support/ParameterNames.h"

namespace {

// The maker's driver with its redraws and panel notices recorded.
class GammaDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;
    // Counts the call instead of drawing, so a test can compare the number before and after a set.
    void RedrawGammaCurves() override { ++redraws; }
    void SendSettingsToPanel(LONG tag, LONG code) override { panelNotices.emplace_back(tag, code); }
    int redraws = 0;
    std::vector<std::pair<LONG, LONG>> panelNotices;
};

class GammaRulesTest : public MakerDriverTest {
protected:
    // The pairs are the model's capabilities. The fixture takes ownership before the driver is
    // opened and started, in that order. A second call in the same test replaces the driver, so a
    // reference returned by an earlier call must not be used afterwards.
    GammaDriver& StartGamma(std::vector<SDKCapabilityPair> pairs = TestModel()) {
        auto owned = std::make_unique<GammaDriver>(std::move(pairs));
        GammaDriver& made = *owned;
        driver = std::move(owned);
        driver->ApplicationOpen();
        driver->ApplicationStart();
        return made;
    }
    // Gamma on, the selected curve computed from its factor.
    GammaDriver& StartCustom() {
        GammaDriver& made = StartGamma();
        // The selectors ignore sets while Gamma is 0, so a test that drives them needs this first.
        // The modes hold 1 from the start, which is why the curves are computed straight away.
        // This set also redraws and sends panel notices, so counts have to be taken after it.
        made.Gamma.SetLong(0, 1);
        return made;
    }
    // Reads through the tag's own GetLong, so a curve in mode 1 shows its computed values and not
    // the stored ones.
    static std::vector<LONG> Elements(SDKTagBaseC& tag, std::initializer_list<LONG> elements) {
        std::vector<LONG> values;
        for (LONG element : elements) {
            values.push_back(tag.GetLong(element));
        }
        return values;
    }
    static SDKRatC Factor(SDKTagBaseC& tag) { return tag.GetRational(0); }
};

// The tests write one factor in different terms, such as 15/10 and 3/2, so the comparison is left
// to SDKRatC's equality. The terms are printed to make a failure readable.
void ExpectRational(const SDKRatC& actual, LONG numerator, LONG denominator) {
    EXPECT_EQ(actual, SDKRatC(numerator, denominator))
        << actual.Numerator() << "/" << actual.Denominator();
}

TEST_F(GammaRulesTest, TheDefaultsAreIdentityCurvesOfTheirFullLengthWithGammaOff) {
    GammaDriver& d = StartGamma();
    for (SDKTagBaseC* table : std::initializer_list<SDKTagBaseC*>{
             &d.GammaGrayFront, &d.GammaRedFront, &d.GammaGreenFront, &d.GammaBlueFront,
             &d.GammaGrayBack, &d.GammaRedBack, &d.GammaGreenBack, &d.GammaBlueBack}) {
        SCOPED_TRACE(table->GetName());
        EXPECT_EQ(table->GetLength(), 256);
        // An identity curve maps each level to itself; both ends, the second element and the
        // middle are sampled.
        EXPECT_EQ(Elements(*table, {0, 1, 128, 255}), (std::vector<LONG>{0, 1, 128, 255}));
    }
    for (SDKTagBaseC* length : std::initializer_list<SDKTagBaseC*>{
             &d.GammaGrayLength, &d.GammaRedLength, &d.GammaGreenLength, &d.GammaBlueLength}) {
        EXPECT_EQ(length->GetLong(0), 256);
        // A single choice: the length can be read but offers no alternative to 256.
        EXPECT_EQ(ChoiceValues(*length), (std::vector<LONG>{256}));
    }
    EXPECT_EQ(d.Gamma.GetLong(0), 0);
    ExpectRational(Factor(d.GammaFactorGrayFront), 1, 1);
    ExpectRational(Factor(d.GammaFactorBlueBack), 1, 1);
    // The mode tags are disabled while Gamma is 0, and hold 1.
    EXPECT_EQ(d.GammaModeGrayFront.GetLong(0), -1);
    EXPECT_EQ(d.GammaMode.GetLong(0), -1);
    // UserGetLong reads what is held, where GetLong gives -1 for the disabled tag.
    EXPECT_EQ(d.GammaModeGrayFront.UserGetLong(0), 1);
    EXPECT_EQ(d.GammaColor.GetLong(0), 1);
    ExpectRational(Factor(d.GammaFactor), 1, 1);
    // The factor in tenths: 1/1 reads as 10.
    EXPECT_EQ(d.GammaFactorLong.GetLong(0), 10);
    EXPECT_EQ(d.GammaOpenDialogEnabled.GetLong(0), 0);
    // With Gamma at 0 the list normally shrinks to the current value; the bulk setting brings out
    // the whole list without switching Gamma on. It is taken back below.
    d.SetBulkSetting(true);
    // A back side value is the front value plus 128: grey is 1 and 129, blue is 4 and 132.
    EXPECT_EQ(ChoiceValues(d.GammaColor), (std::vector<LONG>{1, 2, 3, 4, 129, 130, 131, 132}));
    d.SetBulkSetting(false);
}

TEST_F(GammaRulesTest, GammaColorOffersOnlyTheChannelsAndSidesTheModelHas) {
    struct ColorCase {
        const char* title;
        std::vector<SDKCapabilityPair> pairs;
        std::vector<LONG> offered;
    };
    for (const ColorCase& entry : {
             ColorCase{"simplex", {{11100, 0xDC3D}}, {1, 2, 3, 4}},
             ColorCase{"grey only", {{1200, 0}}, {1, 129}},
         }) {
        SCOPED_TRACE(entry.title);
        GammaDriver& d = StartGamma(TestModel(entry.pairs));
        // Without this the list would hold just the current value and the model's channels and
        // sides would not show.
        d.Gamma.SetLong(0, 1);
        EXPECT_EQ(ChoiceValues(d.GammaColor), entry.offered);
    }
}

TEST_F(GammaRulesTest, SelectorSetsAreIgnoredWhileGammaIsOffAndTheCurvesStillTakeSets) {
    GammaDriver& d = StartGamma();
    d.GammaColor.SetLong(0, 2);
    d.GammaFactorLong.SetLong(0, 15);
    d.GammaModeGrayFront.SetLong(0, 0);
    d.GammaMode.SetLong(0, 0);
    // The four sets above were made with Gamma at 0. Switching it on makes the tags readable again
    // and shows that none of the sets was kept for later: the factor is still 1/1, not 15/10.
    d.Gamma.SetLong(0, 1);
    EXPECT_EQ(d.GammaColor.GetLong(0), 1);
    EXPECT_EQ(d.GammaModeGrayFront.GetLong(0), 1);
    ExpectRational(Factor(d.GammaFactorGrayFront), 1, 1);
    d.Gamma.SetLong(0, 0);
    d.GammaRedFront.SetLong(3, 40);
    d.GammaFactorRedFront.SetRational(0, SDKRatC(3, 2));
    // With Gamma off a curve reads its stored elements, so the 40 comes back although the mode is
    // 1 and a factor of 3/2 is set.
    EXPECT_EQ(d.GammaRedFront.GetLong(3), 40);
    ExpectRational(Factor(d.GammaFactorRedFront), 3, 2);
}

// One GammaColor value and the names of the four tags it must lead to. Both sides of a channel
// share one length, so 1 and 129 both name GammaGrayLength.
struct SelectionCase {
    const char* title;
    LONG color;
    const char* mode;
    const char* factor;
    const char* table;
    const char* length;
};

class GammaSelection : public GammaRulesTest,
                       public ::testing::WithParamInterface<SelectionCase> {};

// GammaMode and GammaFactor act on the mode and factor of the curve GammaColor selects, and
// the dialog's curve is that curve with its channel's length.
TEST_P(GammaSelection, TheSelectorDrivenTagsActOnTheSelectedCurve) {
    const SelectionCase& entry = GetParam();
    GammaDriver& d = StartCustom();
    d.GammaColor.SetLong(0, entry.color);
    EXPECT_EQ(d.GammaColor.GetLong(0), entry.color);
    // Mode 0 disables the factor, so the mode has to be back at 1 before GammaFactor is set.
    d.GammaMode.SetLong(0, 0);
    d.GammaMode.SetLong(0, 1);
    d.GammaFactor.SetRational(0, SDKRatC(3, 2));
    for (const char* name : {"GammaModeGrayFront", "GammaModeGrayBack", "GammaModeBlueBack"}) {
        EXPECT_EQ(d.FindTagByName(name)->GetLong(0), 1) << name;
    }
    // From here the selected curve is the one in mode 0, which tells it apart from the others,
    // still at 1.
    d.GammaMode.SetLong(0, 0);
    for (const char* name :
         {"GammaModeGrayFront", "GammaModeRedFront", "GammaModeGrayBack", "GammaModeBlueBack"}) {
        EXPECT_EQ(d.FindTagByName(name)->GetLong(0), std::string(name) == entry.mode ? 0 : 1)
            << name;
    }
    for (const char* name : {"GammaFactorGrayFront", "GammaFactorRedFront", "GammaFactorGrayBack",
                             "GammaFactorBlueBack"}) {
        // The selected curve's own factor still reads 3/2 although its mode is now 0: leaving mode
        // 1 does not reset it.
        const SDKRatC expected = std::string(name) == entry.factor ? SDKRatC(3, 2) : SDKRatC(1, 1);
        EXPECT_EQ(Factor(*d.FindTagByName(name)), expected) << name;
    }
    EXPECT_EQ(d.GammaMode.GetLong(0), 0);
    SDKTagBaseC* table = nullptr;
    SDKTagBaseC* length = nullptr;
    // Fatal on failure, because the lines below dereference both pointers.
    ASSERT_TRUE(d.GetSelectedGammaTags(&table, &length));
    EXPECT_STREQ(table->GetName(), entry.table);
    EXPECT_STREQ(length->GetName(), entry.length);
}

INSTANTIATE_TEST_SUITE_P(
    GammaColors, GammaSelection,
    ::testing::Values(SelectionCase{"grey front", 1, "GammaModeGrayFront", "GammaFactorGrayFront",
                                    "GammaGrayFront", "GammaGrayLength"},
                      SelectionCase{"red front", 2, "GammaModeRedFront", "GammaFactorRedFront",
                                    "GammaRedFront", "GammaRedLength"},
                      SelectionCase{"grey back", 129, "GammaModeGrayBack", "GammaFactorGrayBack",
                                    "GammaGrayBack", "GammaGrayLength"},
                      SelectionCase{"blue back", 132, "GammaModeBlueBack", "GammaFactorBlueBack",
                                    "GammaBlueBack", "GammaBlueLength"}),
    tovex::test::TitleName());

TEST_F(GammaRulesTest, AFactorIsKeptWithinItsLimitsAndRedrawsOnlyOnAChange) {
    struct FactorCase {
        SDKRatC set;
        SDKRatC stored;
    };
    GammaDriver& d = StartGamma();
    // The limits are 2/10 and 5/1, and a set outside them stores the nearer one. The largest LONG
    // is included because comparing it with 2/10 by cross-multiplication gives 2147483647 * 10,
    // which does not fit 32 bits. The last case leaves 2/10 stored, and the redraw check after the
    // loop relies on that.
    for (const FactorCase& entry : {
             FactorCase{SDKRatC(10, 1), SDKRatC(5, 1)},
             FactorCase{SDKRatC(1, 10), SDKRatC(2, 10)},
             FactorCase{SDKRatC(-5, 1), SDKRatC(2, 10)},
             FactorCase{SDKRatC(3, 2), SDKRatC(3, 2)},
             FactorCase{SDKRatC(2147483647, 1), SDKRatC(5, 1)},
             // The kit reads a denominator of 0 as 1.
             FactorCase{SDKRatC(7, 0), SDKRatC(5, 1)},
             FactorCase{SDKRatC(1, -2147483647), SDKRatC(2, 10)},
         }) {
        SCOPED_TRACE(std::to_string(entry.set.Numerator()) + "/" +
                     std::to_string(entry.set.Denominator()));
        d.GammaFactorGreenBack.SetRational(0, entry.set);
        EXPECT_EQ(Factor(d.GammaFactorGreenBack), entry.stored);
    }
    const int before = d.redraws;
    // 4/20 equals the stored 2/10, so different terms alone are no change and cause no redraw.
    d.GammaFactorGreenBack.SetRational(0, SDKRatC(4, 20));
    EXPECT_EQ(d.redraws, before);
    d.GammaFactorGreenBack.SetRational(0, SDKRatC(1, 1));
    EXPECT_EQ(d.redraws, before + 1);
}

TEST_F(GammaRulesTest, GammaFactorLongIsTheFactorInTenths) {
    GammaDriver& d = StartCustom();
    // 15 tenths become 15/10, which is 3/2, and go through GammaFactor to the curve selected by
    // GammaColor, here grey front.
    d.GammaFactorLong.SetLong(0, 15);
    ExpectRational(Factor(d.GammaFactor), 3, 2);
    ExpectRational(Factor(d.GammaFactorGrayFront), 3, 2);
    EXPECT_EQ(d.GammaFactorLong.GetLong(0), 15);
    // Outside its choices: 1/10 is raised to the smallest factor.
    d.GammaFactorLong.SetLong(0, 1);
    ExpectRational(Factor(d.GammaFactorGrayFront), 2, 10);
    EXPECT_EQ(d.GammaFactorLong.GetLong(0), 2);
    // The choices start at 2 tenths, so entry 13 is 2 + 13 = 15 tenths.
    EXPECT_STREQ(d.GammaFactorLong.GetChoiceText(13, 0), "1.5");
    // With the curve stored the factor is disabled, and the file dialog's switch enabled.
    EXPECT_EQ(d.GammaOpenDialogEnabled.IsEnabled(), false);
    d.GammaMode.SetLong(0, 0);
    EXPECT_EQ(d.GammaOpenDialogEnabled.IsEnabled(), true);
    EXPECT_FALSE(d.GammaFactorLong.IsEnabled());
    // The disabled setting reads 10, the value for 1/1, and not the 2 it gave above.
    EXPECT_EQ(d.GammaFactorLong.GetLong(0), 10);
}

TEST_F(GammaRulesTest, ACurveInModeOneIsComputedFromItsFactor) {
    GammaDriver& d = StartCustom();
    // The set goes to the stored curve even in mode 1. It stays hidden behind the computed 128
    // until the curve is read as stored further down.
    d.GammaGrayFront.SetLong(64, 7);
    d.GammaFactorGrayFront.SetRational(0, SDKRatC(2, 1));
    // The values fit 256 * (v / 256)^(1 / factor), cut to a whole level. With factor 2 the
    // exponent is 1/2: 64 gives 256 * 0.5 = 128 and 128 gives 181.
    EXPECT_EQ(Elements(d.GammaGrayFront, {0, 64, 128, 255}), (std::vector<LONG>{0, 128, 181, 255}));
    d.GammaFactorGrayFront.SetRational(0, SDKRatC(1, 1));
    EXPECT_EQ(Elements(d.GammaGrayFront, {0, 63, 255}), (std::vector<LONG>{0, 63, 255}));
    d.GammaFactorGrayFront.SetRational(0, SDKRatC(2, 10));
    // With 2/10 the exponent is 5, so 255 gives 256 * (255/256)^5, about 251. The top of the curve
    // does not stay at 255, because the scale is 256.
    EXPECT_EQ(Elements(d.GammaGrayFront, {0, 255}), (std::vector<LONG>{0, 251}));
    // Stored in mode 0, and while Gamma is off.
    d.GammaFactorGrayFront.SetRational(0, SDKRatC(2, 1));
    // The factor is 2/1 again, so a computed element 64 would be 128; reading 7 shows that the
    // stored curve is used.
    d.GammaModeGrayFront.SetLong(0, 0);
    EXPECT_EQ(d.GammaGrayFront.GetLong(64), 7);
    // The mode goes back to 1 first, so that the next read depends on Gamma alone.
    d.GammaModeGrayFront.SetLong(0, 1);
    d.Gamma.SetLong(0, 0);
    EXPECT_EQ(d.GammaGrayFront.GetLong(64), 7);
    // The other curves keep their own mode and factor.
    d.Gamma.SetLong(0, 1);
    EXPECT_EQ(d.GammaGrayBack.GetLong(64), 64);
}

TEST_F(GammaRulesTest, CurveValuesAreKeptWithinALevelAndTheCurve) {
    GammaDriver& d = StartGamma();
    SelectPreference();
    d.GammaBlueFront.SetLong(10, 300);
    // Setting a curve element clears the selected preference, even with Gamma off.
    EXPECT_FALSE(PreferenceSelected());
    d.GammaBlueFront.SetLong(11, -5);
    EXPECT_EQ(Elements(d.GammaBlueFront, {10, 11}), (std::vector<LONG>{255, 0}));
    // An element beyond the curve changes nothing.
    d.GammaBlueFront.UserSetLong(256, 9);
    // 256 and -1 lie just outside the two ends of the curve; the end elements are checked below to
    // show that neither set was moved onto them.
    d.GammaBlueFront.UserSetLong(-1, 9);
    EXPECT_EQ(d.GammaBlueFront.GetLength(), 256);
    EXPECT_EQ(Elements(d.GammaBlueFront, {0, 255}), (std::vector<LONG>{0, 255}));
}

TEST_F(GammaRulesTest, TheFactorTextsUseTheLanguagesSeparator) {
    // Opened for the language calls below and closed at the end of the test; if it fails, nothing
    // after it runs.
    ASSERT_TRUE(IsisRuntime::Open());
    GammaDriver& d = StartCustom();
    EXPECT_STREQ(d.GammaFactor.GetValueText(0, 0), "1.0");
    d.GammaFactor.SetValueText("2.46", 0);
    // The text is rounded to tenths: 2.46 becomes 2.5, which is 5/2.
    ExpectRational(Factor(d.GammaFactor), 5, 2);
    d.GammaFactorGrayFront.SetRational(0, SDKRatC(3, 2));
    EXPECT_STREQ(d.GammaFactor.GetValueText(0, 0), "1.5");
    // The stored factor stays 3/2; the separator is chosen when a text is asked for, in the value
    // text and the choice texts alike.
    IsisRuntime::SetLanguage(1031);
    EXPECT_STREQ(d.GammaFactor.GetValueText(0, 0), "1,5");
    EXPECT_STREQ(d.GammaFactorLong.GetChoiceText(0, 0), "0,2");
    IsisRuntime::SetLanguage(1033);
    // What the C run-time reads: the number up to a decimal comma; no number sets nothing.
    for (const char* ignored : {"abc", "-1", "", ",5", "."}) {
        // The factor stays at 3/2. "-1" is ignored as text, whereas a negative factor set as a
        // rational is raised to 2/10.
        d.GammaFactor.SetValueText(ignored, 0);
        ExpectRational(Factor(d.GammaFactor), 3, 2);
    }
    d.GammaFactor.SetValueText("2,46", 0);
    // Reading stops at the comma, so "2,46" gives 2, not 2.5.
    ExpectRational(Factor(d.GammaFactor), 2, 1);
    // The exponent is read as part of the number, and the result is then held to the upper limit.
    d.GammaFactor.SetValueText("1e9", 0);
    ExpectRational(Factor(d.GammaFactor), 5, 1);
    d.Gamma.SetLong(0, 0);
    EXPECT_STREQ(d.GammaFactor.GetValueText(0, 0), "");
    IsisRuntime::Close();
}

TEST_F(GammaRulesTest, ThePointOfACurveGivesItsFactor) {
    GammaDriver& d = StartCustom();
    // The point gives the inverse of the curve: log(64/256) / log(128/256) = 2, the factor that
    // takes 64 to 128.
    ExpectRational(d.GammaFactor.SetFromCurvePoint(64, 128), 2, 1);
    // A coordinate of 0 or below has no logarithm, so these two points leave the factor at 2/1 and
    // return it.
    ExpectRational(d.GammaFactor.SetFromCurvePoint(0, 128), 2, 1);
    ExpectRational(d.GammaFactor.SetFromCurvePoint(64, -3), 2, 1);
    // A point whose factor lies beyond the largest.
    ExpectRational(d.GammaFactor.SetFromCurvePoint(1, 255), 5, 1);
    ExpectRational(d.GammaFactor.GetMaximumFactor(), 5, 1);
    ExpectRational(d.GammaFactor.GetMinimumFactor(), 2, 10);
}

TEST_F(GammaRulesTest, TextsOfGammaAndOfTheColours) {
    GammaDriver& d = StartCustom();
    EXPECT_STREQ(d.Gamma.GetChoiceText(0, 0), "Standard");
    EXPECT_STREQ(d.Gamma.GetChoiceText(1, 0), "Custom");
    EXPECT_STREQ(d.GammaColor.GetChoiceText(0, 0), "Front - Gray");
    // Entry 7 is the last of the eight values, 132.
    EXPECT_STREQ(d.GammaColor.GetChoiceText(7, 0), "Back - Blue");
    // This replaces the driver, so d must not be used from here on.
    GammaDriver& grey = StartGamma(TestModel({{1200, 0}}));
    grey.Gamma.SetLong(0, 1);
    // With grey as the sole channel the text names just the side, without a colour.
    EXPECT_STREQ(grey.GammaColor.GetChoiceText(1, 0), "Back");
}

TEST_F(GammaRulesTest, SwitchingGammaClearsThePreferenceAndAnnouncesBrightnessAndContrast) {
    GammaDriver& d = StartGamma();
    SelectPreference();
    d.panelNotices.clear();
    const int redraws = d.redraws;
    // Gamma is already 0: the curves are redrawn, but the preference and the panel are left alone
    // because nothing changed.
    d.Gamma.SetLong(0, 0);
    EXPECT_TRUE(PreferenceSelected());
    EXPECT_TRUE(d.panelNotices.empty());
    EXPECT_GT(d.redraws, redraws);
    d.Gamma.SetLong(0, 1);
    EXPECT_FALSE(PreferenceSelected());
    EXPECT_EQ(d.panelNotices, (std::vector<std::pair<LONG, LONG>>{{0x502, 0x17}, {0x501, 0x17}}));
    // A restore that changes it announces again, without touching the selection.
    d.Gamma.SaveValue();
    // The saved value is 1, so moving to 0 makes the restore a real change. The notices are
    // cleared and the preference selected again so that what follows comes from the restore alone.
    d.Gamma.SetLong(0, 0);
    d.panelNotices.clear();
    SelectPreference();
    d.Gamma.RestoreValue();
    EXPECT_EQ(d.Gamma.GetLong(0), 1);
    EXPECT_TRUE(PreferenceSelected());
    EXPECT_EQ(d.panelNotices.size(), 2U);
}

TEST_F(GammaRulesTest, GammaColorReadsItsLastValueWhileGammaIsOff) {
    GammaDriver& d = StartCustom();
    d.GammaColor.SetLong(0, 130);
    d.Gamma.SetLong(0, 0);
    // Unlike the mode tags, which read -1 while Gamma is 0, the selector keeps giving its last
    // value, and that value becomes its whole list.
    EXPECT_EQ(d.GammaColor.GetLong(0), 130);
    EXPECT_EQ(ChoiceValues(d.GammaColor), (std::vector<LONG>{130}));
}

}  // namespace
