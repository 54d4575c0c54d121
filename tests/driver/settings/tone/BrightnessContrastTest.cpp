// Brightness and contrast on the maker's driver: the automatic and manual halves and their
// composites by image type, the custom gamma and dither rules of manual contrast, the copies
// into the front, back and user tags and the back window's reading of the back values, the
// side composites, what the operation panel is sent, the change notices, the guard of the manual
// brightness set (per member and thread, given back on every way out), the proxies' forwarding
// and the text-enhancement values the scanner is sent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/wait_testing.h"

namespace {

using ToneNotice = std::pair<LONG, LONG>;
using PanelItem = std::tuple<DWORD, BYTE, LONG>;

LONG_PTR ToneText(const char* text) {
    return reinterpret_cast<LONG_PTR>(text);
}

// This model's brightness and contrast capabilities, with the two dithers.
std::vector<SDKCapabilityPair> ToneModel() {
    static const char* const none = "None";
    static const char* const diffusion = "Error Diffusion";
    return TestModel({{1001, 1},
                      {1101, 1},
                      {1201, 1},
                      {1002, 1},
                      {1102, 1},
                      {1202, 1},
                      {4000, 255},
                      {4001, 160},
                      {4002, 128},
                      {4003, 96},
                      {4100, 7},
                      {4101, 0},
                      {1050 | CapabilityText, ToneText(none)},
                      {1051 | CapabilityText, ToneText(diffusion)}});
}

// The maker's driver with this model's brightness features, recording the scan panel's notices
// and the operation panel's items. `onPanelItem` runs inside each operation panel send.
class ToneDriver : public TestMakerDriver {
public:
    ToneDriver() : TestMakerDriver(ToneModel()) {}
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_AutoBrightness[1].bOffered = false;
        m_Caps.m_AutoBrightness[2].bOffered = false;
        m_Caps.m_bBrightnessBackSupported = true;
        m_Caps.m_bContrastBackSupported = true;
        m_Caps.m_bContrastManual = {true, true, false};
        if (features) {
            features(*this);
        }
    }
    void SendSettingsToPanel(LONG tag, LONG code) override { panelNotices.emplace_back(tag, code); }
    void Send(DWORD selector, BYTE value, LONG counter) override {
        panelItems.emplace_back(selector, value, counter);
        if (onPanelItem) {
            onPanelItem();
        }
    }
    std::function<void(ToneDriver&)> features;
    std::function<void()> onPanelItem;
    std::vector<ToneNotice> panelNotices;
    std::vector<PanelItem> panelItems;
};

class BrightnessContrastTest : public MakerDriverTest {
protected:
    ToneDriver& StartTone(std::function<void(ToneDriver&)> features = {}) {
        auto owned = std::make_unique<ToneDriver>();
        ToneDriver& tone = *owned;
        tone.features = std::move(features);
        driver = std::move(owned);
        driver->ApplicationOpen();
        driver->ApplicationStart();
        return tone;
    }
};

TEST_F(BrightnessContrastTest, BitonalBrightnessIsAutomaticOrManual) {
    ToneDriver& tone = StartTone();
    EXPECT_EQ(tone.Brightness.GetLong(0), 128);
    EXPECT_EQ(ChoiceValues(tone.BrightnessAuto), (std::vector<LONG>{0, 1}));
    SDKChoicePtrC brightness = tone.Brightness.GetChoice();
    EXPECT_EQ(brightness->GetLong(0xFFFF), -3);
    EXPECT_EQ(brightness->GetLong(0xFFFE), 255);

    tone.Brightness.SetLong(0, -3);
    EXPECT_EQ(tone.BrightnessAuto.GetLong(0), 1);
    EXPECT_FALSE(tone.BrightnessManual.IsEnabled());
    EXPECT_EQ(tone.BrightnessManual.GetLong(0), 128);
    EXPECT_EQ(tone.Brightness.GetLong(0), -3);
    EXPECT_STREQ(tone.Brightness.GetValueText(0, 0), "Auto");

    tone.Brightness.SetLong(0, 200);
    EXPECT_EQ(tone.BrightnessAuto.GetLong(0), 0);
    EXPECT_EQ(tone.BrightnessManual.GetLong(0), 200);
    EXPECT_STREQ(tone.Brightness.GetValueText(0, 0), "200");
}

TEST_F(BrightnessContrastTest, GreyOffersManualBrightnessOnly) {
    ToneDriver& tone = StartTone();
    tone.Mode.SetLong(0, 0x108);
    EXPECT_EQ(ChoiceValues(tone.BrightnessAuto), (std::vector<LONG>{0}));
    SDKChoicePtrC brightness = tone.Brightness.GetChoice();
    EXPECT_EQ(brightness->GetLong(0xFFFF), -2);
    EXPECT_EQ(brightness->GetLong(0xFFFE), 255);
    tone.Brightness.SetLong(0, -3);
    EXPECT_EQ(tone.BrightnessAuto.GetLong(0), 0);
    EXPECT_NE(tone.Brightness.GetLong(0), -3);

    // The special inputs store the model's levels.
    const LONG levels[][2] = {{-1, 128}, {-2, 160}, {0, 96}, {77, 77}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level[0]);
        tone.BrightnessManual.SetLong(0, level[0]);
        EXPECT_EQ(tone.BrightnessManual.GetLong(0), level[1]);
    }
}

struct ContrastRuleCase {
    const char* title;
    LONG mode;
    const char* dither;
    LONG gamma;
    LONG textEnhanced;
    bool manualContrast;
};

void PrintTo(const ContrastRuleCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const ContrastRuleCase kContrastRuleCases[] = {
    {"bitonal plain", 0x101, "None", 0, 0, true},
    {"bitonal error diffusion", 0x101, "Error Diffusion", 0, 0, true},
    {"bitonal text enhanced", 0x101, "None", 0, 1, false},
    {"grey", 0x108, "None", 0, 0, true},
    {"colour under a custom gamma", 0x308, "None", 1, 0, false},
    {"bitonal under a custom gamma", 0x101, "None", 1, 0, false},
};

class ContrastRules : public BrightnessContrastTest,
                      public ::testing::WithParamInterface<ContrastRuleCase> {};

// Manual contrast is offered by the image type, the dither and text enhancement, never under a
// custom gamma, which also takes manual brightness away; automatic contrast is what is left.
TEST_P(ContrastRules, ManualContrastWhereTheModelOffersIt) {
    const ContrastRuleCase& test = GetParam();
    ToneDriver& tone = StartTone();
    tone.Mode.SetLong(0, test.mode);
    tone.Dither.SetAscii(test.dither);
    tone.FilterTextEnhancedEx.SetLong(0, test.textEnhanced);
    tone.Gamma.SetLong(0, test.gamma);
    ASSERT_EQ(tone.Gamma.GetLong(0), test.gamma);
    EXPECT_EQ(tone.ContrastManual.IsEnabled(), test.manualContrast);
    EXPECT_EQ(ChoiceValues(tone.ContrastAuto), (std::vector<LONG>{test.manualContrast ? 0 : 1}));
    if (test.manualContrast) {
        SDKChoicePtrC contrast = tone.Contrast.GetChoice();
        EXPECT_EQ(contrast->GetLong(0xFFFF), 1);
        EXPECT_EQ(contrast->GetLong(0xFFFE), 7);
        EXPECT_EQ(tone.Contrast.GetLong(0), 4);
    } else {
        EXPECT_EQ(ChoiceValues(tone.Contrast), (std::vector<LONG>{0}));
        EXPECT_EQ(tone.Contrast.GetLong(0), 0);
        EXPECT_STREQ(tone.Contrast.GetValueText(0, 0), "Auto");
    }
    if (test.gamma != 0) {
        EXPECT_FALSE(tone.BrightnessManual.IsEnabled());
        EXPECT_STREQ(tone.Brightness.GetValueText(0, 0), "Auto");
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ContrastRules, ::testing::ValuesIn(kContrastRuleCases),
                         tovex::test::TitleName());

// A change is announced once, to the preference and the scan panel; an unchanged value is not.
// (Here the model keeps one value for both sides, so the set reaches one value set.)
TEST_F(BrightnessContrastTest, OnlyAChangeIsAnnouncedAndOnce) {
    ToneDriver& tone = StartTone([](ToneDriver& d) {
        d.m_Caps.m_bBrightnessBackSupported = false;
        d.m_Caps.m_bContrastBackSupported = false;
    });
    const LONG current = tone.Contrast.GetLong(0);
    tone.panelNotices.clear();
    tone.Contrast.SetLong(0, current);
    EXPECT_TRUE(tone.panelNotices.empty());
    tone.Contrast.SetLong(0, current + 1);
    EXPECT_EQ(tone.panelNotices, (std::vector<ToneNotice>{{0x0501, 0x17}}));
    EXPECT_EQ(tone.ContrastManualUser.GetLong(0), current + 1);
    EXPECT_TRUE(tone.PanelNoticesOn().load());

    tone.panelNotices.clear();
    tone.Brightness.SetLong(0, 128);
    EXPECT_TRUE(tone.panelNotices.empty());
    tone.Brightness.SetLong(0, 140);
    EXPECT_EQ(tone.panelNotices, (std::vector<ToneNotice>{{0x0502, 0x17}}));

    // (A save copies the user's front brightness into the windows first.)
    SelectPreference();
    const LONG kept = tone.BrightnessManual.GetLong(0);
    tone.BrightnessManual.SetLong(0, kept);
    EXPECT_TRUE(PreferenceSelected());
    tone.BrightnessManual.SetLong(0, kept + 1);
    EXPECT_FALSE(PreferenceSelected());
}

// The window values reach the side tags of the first front and back windows; window 0 reaches
// the front only on a model without back-side brightness (option bit 0x80).
TEST_F(BrightnessContrastTest, TheFirstWindowsFeedTheSideTags) {
    ToneDriver& tone = StartTone();
    const char* const* names = nullptr;
    LONG count = 0;
    names = tone.BrightnessManual.GetIndexTags(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(names[0], "Window");

    tone.BrightnessManualFront.SetLong(0, 10);
    tone.Window.SetLong(0, 0);
    tone.BrightnessManual.UserSetLong(0, 90);
    EXPECT_EQ(tone.BrightnessManualFront.GetLong(0), 10);
    tone.Window.SetLong(0, 1);
    tone.BrightnessManual.UserSetLong(0, 91);
    EXPECT_EQ(tone.BrightnessManualFront.GetLong(0), 91);
    // The first back window's value does not reach the back half while that is off.
    tone.Window.SetLong(0, -1);
    tone.BrightnessManual.UserSetLong(0, 92);
    EXPECT_NE(tone.BrightnessManualBack.SDKTagLongC::GetLong(0), 92);

    // Contrast goes to the user tags from window 0 and window 1.
    tone.Window.SetLong(0, 0);
    tone.ContrastManual.UserSetLong(0, 6);
    EXPECT_EQ(tone.ContrastManualUser.GetLong(0), 6);
    tone.Window.SetLong(0, -1);
    tone.ContrastManual.UserSetLong(0, 2);
    EXPECT_EQ(tone.ContrastManualUser.GetLong(0), 6);
}

TEST_F(BrightnessContrastTest, ABackWindowReadsTheBackValuesWhileTheyAreOn) {
    ToneDriver& tone = StartTone();
    tone.Window.SetLong(0, -1);
    tone.BrightnessManual.UserSetLong(0, 70);
    tone.BrightnessManualBack.SDKTagLongC::SetLong(0, 33);
    ASSERT_TRUE(tone.BrightnessBackEnabled.IsEnabled());
    tone.BrightnessBackEnabled.SetLong(0, 1);
    EXPECT_EQ(tone.BrightnessManual.GetLong(0), 33);
    EXPECT_EQ(tone.Brightness.GetLong(0), 33);
    tone.Window.SetLong(0, 1);
    EXPECT_NE(tone.BrightnessManual.GetLong(0), 33);
    tone.Window.SetLong(0, -1);
    tone.BrightnessBackEnabled.SetLong(0, 0);
    EXPECT_EQ(tone.BrightnessManual.GetLong(0), 70);

    // Off under automatic brightness or a custom gamma, and on a model without back values.
    tone.Window.SetLong(0, 0);
    tone.Brightness.SetLong(0, -3);
    EXPECT_FALSE(tone.BrightnessBackEnabled.IsEnabled());
    tone.Brightness.SetLong(0, 100);
    tone.Gamma.SetLong(0, 1);
    EXPECT_FALSE(tone.BrightnessBackEnabled.IsEnabled());
    ToneDriver& plain =
        StartTone([](ToneDriver& d) { d.m_Caps.m_bBrightnessBackSupported = false; });
    EXPECT_FALSE(plain.BrightnessBackEnabled.IsEnabled());
    LONG count = -1;
    plain.BrightnessManual.GetIndexTags(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(BrightnessContrastTest, TheSideCompositesJoinTheirHalves) {
    ToneDriver& tone = StartTone();
    struct Step {
        LONG value;
        LONG automatic;
        LONG manual;
        LONG reads;
    };
    const Step front[] = {
        {-2, 0, 160, 160}, {-3, 1, 160, -3}, {-1, 0, 128, 128}, {0, 0, 96, 96}, {200, 0, 200, 200}};
    for (const Step& step : front) {
        SCOPED_TRACE(step.value);
        tone.BrightnessFront.SetLong(0, step.value);
        EXPECT_EQ(tone.BrightnessAutoFront.SDKTagLongC::GetLong(0), step.automatic);
        EXPECT_EQ(tone.BrightnessManualFront.SDKTagLongC::GetLong(0), step.manual);
        EXPECT_EQ(tone.BrightnessFront.GetLong(0), step.reads);
    }

    // The back contrast is the front's while its switch is off.
    EXPECT_FALSE(tone.ContrastBack.IsEnabled());
    EXPECT_EQ(tone.ContrastBack.GetLong(0), tone.ContrastFront.GetLong(0));
    tone.ContrastBackEnabled.SetLong(0, 1);
    tone.ContrastBack.SetLong(0, 0);
    // The composite reads automatic; its checked read brings that into Contrast's choice,
    // which offers no automatic value while manual contrast is offered.
    EXPECT_EQ(tone.ContrastBack.UserGetLong(0), 0);
    EXPECT_EQ(tone.ContrastAutoBack.SDKTagLongC::GetLong(0), 1);
    tone.ContrastBack.SetLong(0, 5);
    EXPECT_EQ(tone.ContrastBack.GetLong(0), 5);
    EXPECT_EQ(tone.ContrastAutoBack.SDKTagLongC::GetLong(0), 0);

    // The user contrast.
    EXPECT_EQ(ChoiceValues(tone.ContrastAutoUser), (std::vector<LONG>{0, 1}));
    SDKChoicePtrC user = tone.ContrastManualUser.GetChoice();
    EXPECT_EQ(user->GetLong(0xFFFF), 1);
    EXPECT_EQ(user->GetLong(0xFFFE), 7);
    EXPECT_EQ(user->GetLongDefault(0), 4);
    tone.ContrastUser.SetLong(0, 3);
    EXPECT_EQ(tone.ContrastManualUser.GetLong(0), 3);
    tone.ContrastUser.SetLong(0, 0);
    EXPECT_EQ(tone.ContrastAutoUser.GetLong(0), 1);
    EXPECT_EQ(tone.ContrastUser.GetLong(0), 3);  // no automatic contrast (capability 4101 0)
}

// Only the two switches and the four back halves are saved.
TEST_F(BrightnessContrastTest, OnlyTheSwitchesAndBackHalvesAreSaved) {
    ToneDriver& tone = StartTone();
    const std::vector<std::string> saved = {"BrightnessBackEnabled", "BrightnessManualBack",
                                            "BrightnessAutoBack",    "ContrastBackEnabled",
                                            "ContrastManualBack",    "ContrastAutoBack"};
    std::vector<std::string> found;
    LONG sideTags = 0;
    for (size_t position = 245; position <= 261; ++position) {
        SDKTagBaseC* tag = tone.FindTagByName(DriverMembers[position].name);
        ASSERT_NE(tag, nullptr);
        ++sideTags;
        EXPECT_EQ(tag->GetTagID(), 0);
        if (tag->IsSaveable()) {
            found.emplace_back(tag->GetName());
        }
    }
    EXPECT_EQ(sideTags, 17);
    EXPECT_EQ(found, saved);
}

// The operation panel takes the brightness byte on the panel's scale where the model's panel
// has one; a failing send is dropped and the value kept.
TEST_F(BrightnessContrastTest, TheOperationPanelGetsTheBrightnessByte) {
    ToneDriver& silent = StartTone();
    silent.Brightness.SetLong(0, 200);
    EXPECT_TRUE(silent.panelItems.empty());

    ToneDriver& tone = StartTone([](ToneDriver& d) {
        d.m_Caps.m_DeviceBrightness[0] = {true, 0, 100, 0, 0};
        d.m_Caps.m_DeviceBrightness[1].bOffered = true;
    });
    tone.panelItems.clear();
    tone.BrightnessManual.SetLong(0, 200);
    ASSERT_FALSE(tone.panelItems.empty());
    EXPECT_EQ(tone.panelItems.back(), (PanelItem{0x400, 200 * 100 / 254 + 1, 0}));

    tone.panelItems.clear();
    tone.BrightnessAuto.SetLong(0, 1);
    ASSERT_FALSE(tone.panelItems.empty());
    EXPECT_EQ(tone.panelItems.front(), (PanelItem{4, 1, 0}));
    tone.onPanelItem = [] { throw PIX_ERR_SOFTWARE; };
    tone.BrightnessAuto.SetLong(0, 0);
    EXPECT_EQ(tone.BrightnessAuto.GetLong(0), 0);
}

// A set of the manual brightness inside itself (here from the operation panel's send) is
// refused; the guard is given back afterwards, also when a set fails half way.
TEST_F(BrightnessContrastTest, ANestedManualSetIsRefusedAndTheGuardComesBack) {
    ToneDriver& tone = StartTone([](ToneDriver& d) {
        d.m_Caps.m_DeviceBrightness[0] = {true, 0, 254, 0, 0};
    });
    LONG nested = 0;
    tone.onPanelItem = [&] {
        ++nested;
        tone.BrightnessManual.UserSetLong(0, 50);
    };
    tone.BrightnessManual.SetLong(0, 150);
    EXPECT_GE(nested, 1);
    EXPECT_EQ(tone.BrightnessManual.GetLong(0), 150);
    tone.onPanelItem = nullptr;

    // The front copy fails: the error passes, and the next set is not refused.
    tone.Window.SetLong(0, 1);
    tone.BrightnessManualFront.SetLength(0);
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { tone.BrightnessManual.UserSetLong(0, 60); });
    tone.BrightnessManualFront.SetLength(1);
    tone.Window.SetLong(0, 0);
    tone.BrightnessManual.SetLong(0, 61);
    EXPECT_EQ(tone.BrightnessManual.GetLong(0), 61);
}

// The guard is the member's on one thread: two drivers set on two threads both take effect.
TEST_F(BrightnessContrastTest, ManualSetsOnTwoDriversAndThreadsBothTakeEffect) {
    ToneDriver& first = StartTone();
    auto second = std::make_unique<ToneDriver>();
    second->ApplicationOpen();
    second->ApplicationStart();
    constexpr LONG Rounds = 40;
    LONG firstSeen = 0;
    LONG secondSeen = 0;
    {
        tovex::platform::TestThread one([&] {
            for (LONG round = 1; round <= Rounds; ++round) {
                first.BrightnessManual.UserSetLong(0, round);
                firstSeen += first.BrightnessManual.UserGetLong(0) == round ? 1 : 0;
            }
        });
        tovex::platform::TestThread two([&] {
            for (LONG round = 1; round <= Rounds; ++round) {
                second->BrightnessManual.UserSetLong(0, 100 + round);
                secondSeen += second->BrightnessManual.UserGetLong(0) == 100 + round ? 1 : 0;
            }
        });
        one.join();
        two.join();
    }
    EXPECT_EQ(firstSeen, Rounds);
    EXPECT_EQ(secondSeen, Rounds);
    second.reset();
}

TEST_F(BrightnessContrastTest, TextEnhancementValuesForTheScanner) {
    ToneDriver& tone = StartTone();
    tone.FilterTextEnhancedEx.SetLong(0, 1);
    tone.FilterTextEnhancedMode.SetLong(0, 1);
    ASSERT_NE(tone.FilterTextEnhancedEx.GetLong(0), 0);
    ASSERT_EQ(tone.FilterTextEnhancedMode.GetLong(0), 1);
    EXPECT_TRUE(tone.TextEnhanceBrightness.IsEnabled());
    EXPECT_FALSE(tone.TextEnhanceContrast.IsEnabled());
    const LONG values[][2] = {{1, 50}, {128, 0}, {255, -50}};
    for (const auto& value : values) {
        SCOPED_TRACE(value[0]);
        tone.TextEnhanceBrightness.SetLong(0, value[0]);
        EXPECT_EQ(tone.TextEnhanceBrightness.GetScannerValue(), value[1]);
    }
    tone.FilterTextEnhancedEx.SetLong(0, 0);
    EXPECT_FALSE(tone.TextEnhanceBrightness.IsEnabled());
    EXPECT_EQ(tone.TextEnhanceBrightness.GetLong(0), 128);
    EXPECT_EQ(tone.TextEnhanceContrast.GetLong(0), 128);
}

// The brightness proxy's rows: the first that applies decides.
TEST_F(BrightnessContrastTest, BrightnessExForwardsToTheFirstRowThatApplies) {
    ToneDriver& tone = StartTone();
    tone.BrightnessEx.SetLong(0, 111);
    EXPECT_EQ(tone.BrightnessManualFront.GetLong(0), 111);
    EXPECT_EQ(tone.BrightnessEx.GetLong(0), 111);

    // During the panel's prescan a set goes to Brightness (whose first front window copies it
    // into the front tag).
    tone.m_SaveRestore.m_bPanelPrescanRunning = true;
    tone.BrightnessEx.SetLong(0, 99);
    tone.m_SaveRestore.m_bPanelPrescanRunning = false;
    EXPECT_EQ(tone.Brightness.GetLong(0), 99);
    tone.Window.SetLong(0, -1);
    EXPECT_EQ(tone.Brightness.GetLong(0), 99);
    tone.Window.SetLong(0, 0);

    // Text enhancement in mode 1 on a bitonal image: its brightness. Text enhancement is the
    // automatic brightness here, which withholds the manual one, so the front value is read
    // as stored.
    const LONG front = tone.BrightnessManualFront.GetLong(0);
    tone.FilterTextEnhanced.SetLong(0, 1);
    tone.FilterTextEnhancedEx.SetLong(0, 1);
    tone.FilterTextEnhancedMode.SetLong(0, 1);
    ASSERT_NE(tone.FilterTextEnhanced.GetLong(0), 0);
    tone.BrightnessEx.SetLong(0, 60);
    EXPECT_EQ(tone.TextEnhanceBrightness.GetLong(0), 60);
    EXPECT_EQ(tone.BrightnessEx.GetLong(0), 60);
    EXPECT_EQ(tone.BrightnessManualFront.UserGetLong(0), front);
    // A grey image falls through to the front brightness.
    tone.Mode.SetLong(0, 0x108);
    EXPECT_EQ(tone.BrightnessEx.GetLong(0), front);
}

// On a grey image with text enhancement in mode 3 the contrast proxy reads the user contrast
// but sets the text-enhancement contrast; the scan panel hears of the change once.
TEST_F(BrightnessContrastTest, ContrastExReadsTheUserContrastAndSetsTextEnhancement) {
    ToneDriver& tone = StartTone([](ToneDriver& d) {
        d.m_Caps.m_AscBrightness.bOffered = true;
        d.m_Caps.m_bTextEnhancedModeOffered = true;
    });
    tone.Mode.SetLong(0, 0x108);
    tone.FilterTextEnhancedEx.SetLong(0, 1);
    tone.FilterTextEnhancedMode.SetLong(0, 3);
    ASSERT_NE(tone.FilterTextEnhancedEx.GetLong(0), 0);
    ASSERT_EQ(tone.FilterTextEnhancedMode.GetLong(0), 3);
    tone.ContrastManualUser.SetLong(0, 5);
    EXPECT_EQ(tone.ContrastEx.GetLong(0), 5);
    tone.ContrastEx.SetLong(0, 200);
    EXPECT_EQ(tone.TextEnhanceContrast.GetLong(0), 200);
    EXPECT_EQ(tone.ContrastManualUser.GetLong(0), 5);

    // Without text enhancement the user contrast is set; the panel hears of it once, and the
    // notices are on again afterwards.
    tone.FilterTextEnhancedEx.SetLong(0, 0);
    tone.panelNotices.clear();
    tone.ContrastEx.SetLong(0, 6);
    EXPECT_EQ(tone.ContrastManualUser.GetLong(0), 6);
    EXPECT_EQ(tone.panelNotices, (std::vector<ToneNotice>{{0x0501, 0x17}}));
    EXPECT_TRUE(tone.PanelNoticesOn().load());
    tone.m_SaveRestore.m_bPanelPrescanRunning = true;
    tone.panelNotices.clear();
    tone.ContrastEx.SetLong(0, 2);
    tone.m_SaveRestore.m_bPanelPrescanRunning = false;
    EXPECT_EQ(tone.Contrast.GetLong(0), 2);
    EXPECT_EQ(tone.panelNotices, (std::vector<ToneNotice>{{0x0501, 0x17}}));
}

// On a model without exposure adjustment and ASC filter, text enhancement is the automatic
// brightness: its switch reads and sets BrightnessAuto, tells the panel brightness and contrast,
// and is not saved. A model with exposure adjustment keeps a switch of its own, saved.
TEST_F(BrightnessContrastTest, TextEnhancementIsTheAutomaticBrightnessWithoutASwitchOfItsOwn) {
    ToneDriver& tone = StartTone();
    EXPECT_EQ(ChoiceValues(tone.FilterTextEnhancedEx), (std::vector<LONG>{0, 1}));
    EXPECT_FALSE(tone.FilterTextEnhancedEx.IsSaveable());
    SelectPreference();
    tone.panelNotices.clear();
    tone.FilterTextEnhancedEx.SetLong(0, 1);
    EXPECT_EQ(tone.BrightnessAuto.GetLong(0), 1);
    EXPECT_EQ(tone.Brightness.GetLong(0), -3);
    EXPECT_FALSE(PreferenceSelected());
    // The automatic brightness's own notices, then the switch's brightness and contrast.
    ASSERT_GE(tone.panelNotices.size(), 2u);
    EXPECT_EQ(tone.panelNotices.front(), (ToneNotice{0x0502, 0x17}));
    EXPECT_EQ((std::vector<ToneNotice>(tone.panelNotices.end() - 2, tone.panelNotices.end())),
              (std::vector<ToneNotice>{{0x0502, 0x17}, {0x0501, 0x17}}));
    // Set again, nothing changes, and the panel still hears of both.
    tone.panelNotices.clear();
    tone.FilterTextEnhancedEx.SetLong(0, 1);
    EXPECT_EQ(tone.panelNotices, (std::vector<ToneNotice>{{0x0502, 0x17}, {0x0501, 0x17}}));
    tone.BrightnessAuto.SetLong(0, 0);
    EXPECT_EQ(tone.FilterTextEnhancedEx.GetLong(0), 0);
    // A grey image offers no automatic brightness, so text enhancement reads off there.
    tone.Brightness.SetLong(0, -3);
    tone.Mode.SetLong(0, 0x108);
    EXPECT_EQ(tone.FilterTextEnhancedEx.GetLong(0), 0);

    ToneDriver& own = StartTone([](ToneDriver& d) { d.m_Caps.m_AEAdjustment.bOffered = true; });
    EXPECT_TRUE(own.FilterTextEnhancedEx.IsSaveable());
    own.FilterTextEnhancedEx.SetLong(0, 1);
    EXPECT_EQ(own.FilterTextEnhancedEx.GetLong(0), 1);
    EXPECT_EQ(own.BrightnessAuto.GetLong(0), 0);
}

// The mode offers the standard mode and advanced text enhancement II where offered; the
// dialog's list adds "None" for off, switches text enhancement on with a mode and off with -1.
TEST_F(BrightnessContrastTest, TextEnhancementModesAndTheDialogsList) {
    ToneDriver& plain = StartTone();
    EXPECT_EQ(ChoiceValues(plain.FilterTextEnhancedMode), (std::vector<LONG>{1}));
    EXPECT_EQ(ChoiceValues(plain.FilterTextEnhancedModeDlg), (std::vector<LONG>{-1, 1}));

    ToneDriver& tone = StartTone([](ToneDriver& d) { d.m_Caps.m_bTextEnhancedModeOffered = true; });
    EXPECT_EQ(ChoiceValues(tone.FilterTextEnhancedMode), (std::vector<LONG>{1, 3}));
    EXPECT_STREQ(tone.FilterTextEnhancedMode.GetChoiceText(1, 0), "Advanced Text Enhancement II");
    EXPECT_EQ(ChoiceValues(tone.FilterTextEnhancedModeDlg), (std::vector<LONG>{-1, 1, 3}));
    const char* const texts[] = {"None", "Advanced Text Enhancement",
                                 "Advanced Text Enhancement II"};
    for (LONG entry = 0; entry < 3; ++entry) {
        EXPECT_STREQ(tone.FilterTextEnhancedModeDlg.GetChoiceText(entry, 0), texts[entry]);
    }
    EXPECT_EQ(tone.FilterTextEnhancedModeDlg.GetLong(0), -1);
    tone.FilterTextEnhancedModeDlg.SetLong(0, 3);
    EXPECT_EQ(tone.FilterTextEnhancedMode.GetLong(0), 3);
    EXPECT_EQ(tone.FilterTextEnhancedEx.GetLong(0), 1);
    EXPECT_EQ(tone.FilterTextEnhancedModeDlg.GetLong(0), 3);
    tone.FilterTextEnhancedModeDlg.SetLong(0, -1);
    EXPECT_EQ(tone.FilterTextEnhancedEx.GetLong(0), 0);
    EXPECT_EQ(tone.FilterTextEnhancedMode.GetLong(0), 3);
    // The simple switch selects the standard mode when it switches on.
    tone.FilterTextEnhanced.SetLong(0, 1);
    EXPECT_EQ(tone.FilterTextEnhancedMode.GetLong(0), 1);
    EXPECT_EQ(tone.FilterTextEnhancedEx.GetLong(0), 1);
    // Only a changed mode clears the selected preference.
    SelectPreference();
    tone.FilterTextEnhancedMode.SetLong(0, 1);
    EXPECT_TRUE(PreferenceSelected());
    tone.FilterTextEnhancedMode.SetLong(0, 3);
    EXPECT_FALSE(PreferenceSelected());
    // The standard mode is the setting "TextEnhancedMode" of setscan.ini.
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    ASSERT_TRUE(WritePrivateProfileStringA(tone.GetModuleBaseNameText(), "TextEnhancedMode", "0",
                                           (std::string(folder) + "\\setscan.ini").c_str()));
    EXPECT_EQ(ChoiceValues(tone.FilterTextEnhancedMode), (std::vector<LONG>{0, 3}));
    EXPECT_STREQ(tone.FilterTextEnhancedMode.GetChoiceText(0, 0), "Text Enhanced");
    EXPECT_EQ(ChoiceValues(tone.FilterTextEnhancedModeDlg), (std::vector<LONG>{-1, 0, 3}));
    tone.FilterTextEnhancedEx.SetLong(0, 0);
    tone.FilterTextEnhanced.SetLong(0, 1);
    EXPECT_EQ(tone.FilterTextEnhancedMode.GetLong(0), 0);
}

// The simple switch reads off under hi-speed text enhancement.
TEST_F(BrightnessContrastTest, TheSimpleSwitchReadsOffInTheHiSpeedMode) {
    ToneDriver& tone = StartTone([](ToneDriver& d) { d.m_Caps.m_bHiSpeedTextEnhance = true; });
    EXPECT_EQ(ChoiceValues(tone.FilterTextEnhancedMode), (std::vector<LONG>{1, 2}));
    tone.FilterTextEnhancedEx.SetLong(0, 1);
    tone.FilterTextEnhancedMode.SetLong(0, 2);
    EXPECT_EQ(tone.FilterTextEnhancedEx.GetLong(0), 1);
    EXPECT_EQ(tone.FilterTextEnhanced.GetLong(0), 0);
    tone.FilterTextEnhancedMode.SetLong(0, 1);
    EXPECT_EQ(tone.FilterTextEnhanced.GetLong(0), 1);
}

// The exposure adjustment: enabled with the model's range while the brightness is automatic;
// the operation panel takes its byte and the scan panel hears of a change; the brightness
// proxy reads it then.
TEST_F(BrightnessContrastTest, TheExposureAdjustmentFollowsTheAutomaticBrightness) {
    ToneDriver& tone = StartTone([](ToneDriver& d) {
        d.m_Caps.m_AEAdjustment = {true, 1, 9, 5, 5};
        d.m_Caps.m_DeviceBrightness[1].bOffered = true;
    });
    tone.Brightness.SetLong(0, 100);
    EXPECT_FALSE(tone.AEAdjustment.IsEnabled());
    EXPECT_EQ(tone.AEAdjustment.GetLong(0), 5);
    tone.Brightness.SetLong(0, -3);
    ASSERT_TRUE(tone.AEAdjustment.IsEnabled());
    EXPECT_EQ(ChoiceValues(tone.AEAdjustment), (std::vector<LONG>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    tone.panelNotices.clear();
    tone.panelItems.clear();
    tone.AEAdjustment.SetLong(0, 7);
    EXPECT_EQ(tone.AEAdjustment.GetLong(0), 7);
    EXPECT_EQ(tone.BrightnessEx.GetLong(0), 7);
    EXPECT_EQ(tone.panelItems, (std::vector<PanelItem>{{0x800, 7, 0}}));
    EXPECT_EQ(tone.panelNotices, (std::vector<ToneNotice>{{0x0502, 0x17}}));
    // The same value tells the operation panel again but not the scan panel.
    tone.panelNotices.clear();
    tone.AEAdjustment.SetLong(0, 7);
    EXPECT_TRUE(tone.panelNotices.empty());
}

}  // namespace
