// Automatic size detection and the scan margin on the maker's driver: the switch with its
// method, option and combined view, what the application's information turns off, the margin
// switch, width and combined view, the margin's texts per unit (with the language's decimal
// separator) and the image size with the margin. Every choice comes from the driver's own
// capability fields on each request.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "runtime/IsisRuntime.h"
#include "settings/geometry/AutoSizeMarginBehaviours.h"
#include "support/ParameterNames.h"

namespace {

using Values = std::vector<LONG>;

// Keeps each notice for the panel as a (tag, code) pair in its list instead of handing it on, so a
// test can check that a notice went out and also that none did.
class MarginDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;
    void SendSettingsToPanel(LONG tag, LONG code) override { panelNotices.push_back({tag, code}); }
    std::vector<std::pair<LONG, LONG>> panelNotices;
};

class AutoSizeAndMargin : public MakerDriverTest {
protected:
    // The language is set through a static call, not on the driver, so it is put back to 1033
    // here. Otherwise a test that ends in 1031 would leave the comma separator to the tests after
    // it.
    void TearDown() override {
        IsisRuntime::SetLanguage(1033);
        MakerDriverTest::TearDown();
    }
    // The reference is taken before ownership moves to the fixture's `driver`. It stays good
    // because the move hands over the pointer, not the object, and it gives tests the derived type
    // with its notice list. The 300 dpi set at the end is what every pixel count in these tests
    // rests on.
    MarginDriver& Started() {
        auto made = std::make_unique<MarginDriver>(TestModel());
        MarginDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.XResolution.SetRational(0, SDKRatC(300, 1));
        return started;
    }
    // The model offers the margin from -10 to 10 mm.
    static void OfferMargin(MarginDriver& d) { d.m_Caps.m_Margin = {true, -10, 10, 0, 0}; }
};

TEST_F(AutoSizeAndMargin, TheSwitchTellsThePanelOnlyOnAChangeAndTheApplicationCanRefuseIt) {
    MarginDriver& d = Started();
    // The first set applies the page size again, which puts the area back to its defaults.
    d.TagAutoSize.SetLong(0, 0);
    // The preference is selected and the notices are cleared only after that first set, so the
    // checks below see the effect of the repeated 0 alone.
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    d.panelNotices.clear();
    d.TagAutoSize.SetLong(0, 0);
    EXPECT_TRUE(d.panelNotices.empty());
    EXPECT_TRUE(PreferenceSelected());
    // Going from 0 to 1 is a real change: exactly one notice is expected, and the selected
    // preference is given up.
    d.TagAutoSize.SetLong(0, 1);
    EXPECT_EQ(d.TagAutoSize.GetLong(0), 1);
    EXPECT_EQ(d.panelNotices, (std::vector<std::pair<LONG, LONG>>{{0x050E, 0x17}}));
    EXPECT_FALSE(PreferenceSelected());
    // An application without automatically sized pages: the switch reads its disabled 0.
    d.m_Libraries.m_AppInfo.lAutoPageSize = 1;
    EXPECT_FALSE(d.TagAutoSize.IsEnabled());
    EXPECT_EQ(d.TagAutoSize.GetLong(0), 0);
    // The combined view is refused together with the switch it is built on.
    EXPECT_FALSE(d.FindTagByName("TagAutoSizeMedthodEx")->IsEnabled());
}

// One model setup for the combined view. `disabledMethod` becomes the last of the four method
// values, and `methods` is the whole list expected. Its last entry must be a real method, not 0,
// because the test selects it.
struct MethodCase {
    const char* title;
    bool offered;
    LONG disabledMethod;
    Values methods;
};

void PrintTo(const MethodCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class AutoSizeMethods : public AutoSizeAndMargin,
                        public ::testing::WithParamInterface<MethodCase> {};

TEST_P(AutoSizeMethods, TheCombinedViewOffersNoneAndTheMethodsThere) {
    const MethodCase& test = GetParam();
    MarginDriver& d = Started();
    // The fields are changed after the driver has started and still take effect, since the choice
    // is built from them at each request. With `offered` false the list is 0 and the disabled
    // method; with true it is 0, 1 and 2.
    d.m_Caps.m_bAutoSizeOffered = test.offered;
    d.m_Caps.m_lAutoSizeValues = {1, 2, 1, test.disabledMethod};
    EXPECT_EQ(ChoiceValues(d.TagAutoSizeMedthodEx), test.methods);
    EXPECT_EQ(d.TagAutoSizeMedthodEx.GetLong(0), 0);
    // In the guide plate row this is 2: setting the view to 2 must turn the switch to 1 and the
    // method to 2, and the view then reads 2 again.
    const LONG method = test.methods.back();
    d.TagAutoSizeMedthodEx.SetLong(0, method);
    EXPECT_EQ(d.TagAutoSize.GetLong(0), 1);
    EXPECT_EQ(d.TagAutoSizeMedthod.GetLong(0), method);
    EXPECT_EQ(d.TagAutoSizeMedthodEx.GetLong(0), method);
    d.TagAutoSizeMedthodEx.SetLong(0, 0);
    EXPECT_EQ(d.TagAutoSize.GetLong(0), 0);
    EXPECT_EQ(d.TagAutoSizeMedthodEx.GetLong(0), 0);
}

// The last row shows that a disabled method of 1 does not shorten the list once the methods are
// offered.
const MethodCase kMethodCases[] = {
    {"this model: the image width only", false, 1, {0, 1}},
    {"the guide plate only", false, 2, {0, 2}},
    {"both methods offered", true, 1, {0, 1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Methods, AutoSizeMethods, ::testing::ValuesIn(kMethodCases),
                         tovex::test::TitleName());

TEST_F(AutoSizeAndMargin, MethodAndOptionReadTheirDisabledValuesUnlessOfferedAndSwitchedOn) {
    MarginDriver& d = Started();
    d.TagAutoSize.SetLong(0, 1);
    // Nothing is offered yet, so method and option read their disabled values 1 and 0 although the
    // switch is on. Entry 0 of the combined view is the switched-off state, which puts the image
    // width at entry 1.
    EXPECT_EQ(d.TagAutoSizeMedthod.GetLong(0), 1);
    EXPECT_EQ(d.TagAutoSizeOption.GetLong(0), 0);
    EXPECT_STREQ(d.TagAutoSizeMedthodEx.GetChoiceText(1, 0), "Image Width");
    // Offered, with defaults of this driver's own fields.
    d.m_Caps.m_bAutoSizeOffered = true;
    // The third value is the default and the fourth the disabled value, so the default must now
    // read 2 and not 1. The option's pair below has the same order: default 1, disabled 0.
    d.m_Caps.m_lAutoSizeValues = {1, 2, 2, 1};
    d.m_Caps.m_bAutoSizeOptionOffered = true;
    d.m_Caps.m_lAutoSizeOptionValues = {1, 0};
    EXPECT_EQ(d.TagAutoSizeMedthod.GetChoice()->GetLongDefault(0), 2);
    EXPECT_EQ(d.TagAutoSizeOption.GetChoice()->GetLongDefault(0), 1);
    d.TagAutoSizeOption.SetLong(0, 1);
    EXPECT_EQ(d.TagAutoSizeOption.GetLong(0), 1);
    // The option was set to 1, but with the switch off it reads its disabled 0.
    d.TagAutoSize.SetLong(0, 0);
    EXPECT_EQ(d.TagAutoSizeOption.GetLong(0), 0);
    EXPECT_STREQ(d.TagAutoSizeMedthodEx.GetChoiceText(2, 0), "Guide Plate");
}

TEST_F(AutoSizeAndMargin, TheMarginIsOfferedByTheModelUnlessTheApplicationOrDeskewRefuse) {
    MarginDriver& d = Started();
    EXPECT_FALSE(d.Margin.IsEnabled());
    EXPECT_FALSE(d.Marginmm.IsEnabled());
    EXPECT_FALSE(d.MarginLengthEx.IsEnabled());
    EXPECT_EQ(d.MarginLengthEx.GetLong(0), 0);
    OfferMargin(d);
    EXPECT_TRUE(d.Margin.IsEnabled());
    // The qualified call goes past any override in the deskew member, so only its stored value
    // changes and the margin's refusal can be seen by itself.
    d.QorDeskew.SDKTagLongC::SetLong(0, 1);
    EXPECT_FALSE(d.Margin.IsEnabled());
    d.QorDeskew.SDKTagLongC::SetLong(0, 0);
    d.m_Libraries.m_AppInfo.lMargin = 2;
    EXPECT_FALSE(d.Margin.IsEnabled());
    d.m_Libraries.m_AppInfo.lMargin = 0;
    // The combined view: a width switches the margin on, 0 off and keeps the width.
    d.MarginLengthEx.SetLong(0, 5);
    EXPECT_EQ(d.Margin.GetLong(0), 1);
    EXPECT_EQ(d.Marginmm.GetLong(0), 5);
    EXPECT_EQ(d.MarginLengthEx.GetLong(0), 5);
    d.MarginLengthEx.SetLong(0, 0);
    EXPECT_EQ(d.Margin.GetLong(0), 0);
    EXPECT_EQ(d.MarginLengthEx.GetLong(0), 0);
    // The qualified read skips the member's own rules and shows the stored width, still 5 after
    // the combined view was set to 0.
    EXPECT_EQ(d.Marginmm.SDKTagLongC::GetLong(0), 5);
    // The default follows this driver's fields at every request.
    d.m_Caps.m_lMarginValue = 1;
    EXPECT_EQ(d.Margin.GetChoice()->GetLongDefault(0), 1);
}

struct TextCase {
    const char* title;
    LONG millimetres;
    LONG unit;
    WORD language;
    const char* text;
};

void PrintTo(const TextCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class MarginTexts : public ::testing::TestWithParam<TextCase> {
protected:
    void TearDown() override { IsisRuntime::SetLanguage(1033); }
};

TEST_P(MarginTexts, AreInTheUnitWithTheLanguagesSeparator) {
    const TextCase& test = GetParam();
    IsisRuntime::SetLanguage(test.language);
    // The resolution matters only for pixels: 5 mm at 300 dpi is 5 * 300 / 25.4 = 59.06, shown as
    // "59 " with its trailing space. Inches are rounded to two places (0.197 to 0.20) and points
    // to three (5 * 72 / 25.4 = 14.173).
    EXPECT_EQ(MarginText(test.millimetres, test.unit, 300), test.text);
}

const TextCase kTextCases[] = {
    {"pixels at 300 dpi", 5, 0, 1033, "59 "},
    {"negative pixels", -5, 0, 1033, "-59 "},
    {"inches", 5, 1, 1033, "0.20\""},
    {"centimetres", 5, 2, 1033, "0.5cm"},
    {"centimetres with a comma", 5, 2, 1031, "0,5cm"},
    {"points", 5, 3, 1033, "14.173pt"},
    {"millimetres for another unit", 5, 7, 1033, "5mm"},
};

INSTANTIATE_TEST_SUITE_P(Texts, MarginTexts, ::testing::ValuesIn(kTextCases),
                         tovex::test::TitleName());

TEST_F(AutoSizeAndMargin, TheChoiceTextsOfTheWidthFollowUnits) {
    MarginDriver& d = Started();
    OfferMargin(d);
    d.Margin.SetLong(0, 1);
    // The range -10 .. 10: entry 15 is 5 mm.
    d.Units.SetLong(0, 0);
    EXPECT_STREQ(d.Marginmm.GetChoiceText(15, 0), "59 ");
    d.Units.SetLong(0, 2);
    IsisRuntime::SetLanguage(1031);
    // The combined view counts its entries as the width does: entry 15 is again -10 + 15 = 5 mm.
    EXPECT_STREQ(d.MarginLengthEx.GetChoiceText(15, 0), "0,5cm");
}

TEST_F(AutoSizeAndMargin, TheImageSizeWithTheMarginAddsItsPixels) {
    MarginDriver& d = Started();
    OfferMargin(d);
    d.ImageWidth.SetLong(0, 2000);
    d.ImageLength.SetLong(0, 1500);
    SDKTagBaseC& width = *d.FindTagByName("ImageWidthPlusMargin");
    SDKTagBaseC& length = *d.FindTagByName("ImageLengthPlusMargin");
    // Checked first because the sums below mean nothing if the driver did not take the width as
    // set.
    ASSERT_EQ(d.ImageWidth.GetLong(0), 2000);
    EXPECT_EQ(width.GetLong(0), 2000);
    d.MarginLengthEx.SetLong(0, 3);
    // 3 mm at 300 dpi is 35.43 pixels, cut to 35 and added once to each dimension. A negative
    // margin shrinks the image: -5 mm takes 59 pixels off.
    EXPECT_EQ(width.GetLong(0), 2035);
    EXPECT_EQ(length.GetLong(0), 1535);
    d.MarginLengthEx.SetLong(0, -5);
    EXPECT_EQ(width.GetLong(0), 2000 - 59);
}

}  // namespace
