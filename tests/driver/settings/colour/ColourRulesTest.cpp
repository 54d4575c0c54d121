// The colour settings on the maker's driver: what drop-out, colour emphasis and the colour
// effect offer on a model with and without each colour, how the combined effect reads and
// writes the three effect settings, how the front and back twins reach their side's windows,
// and which sets clear the selected user preference.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"

namespace {

struct ColourFeatures {
    bool dropOutFront = true;
    bool dropOutBack = true;
    bool custom = false;
    bool emboss = false;
};

// The maker's driver with the colour features of the test's choosing (by default those of this
// model: drop-out on both sides and emphasis of the three colours, no custom colour, no emboss).
class ColourDriver : public TestMakerDriver {
public:
    ColourDriver(ColourFeatures features, LONG windows)
        : TestMakerDriver(TestModel(), windows, windows), m_Features(features) {}
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bDropOutFront = m_Features.dropOutFront;
        m_Caps.m_bDropOutBack = m_Features.dropOutBack;
        m_Caps.m_bDropOutRGB = m_Features.custom;
        m_Caps.m_bColorEmphasis = {true, true, true};
        m_Caps.m_EmbossEnhance = {m_Features.emboss, 0};
    }

private:
    ColourFeatures m_Features;
};

class ColourRulesTest : public MakerDriverTest {
protected:
    ColourDriver& StartColour(ColourFeatures features = {}, LONG windows = 1) {
        auto owned = std::make_unique<ColourDriver>(features, windows);
        ColourDriver& made = *owned;
        driver = std::move(owned);
        driver->ApplicationOpen();
        driver->ApplicationStart();
        return made;
    }
    static LONG At(ColourDriver& d, SDKTagBaseC& tag, LONG window) {
        d.Window.SetLong(0, window);
        const LONG value = tag.GetLong(0);
        d.Window.SetLong(0, 0);
        return value;
    }
    static std::vector<std::string> Texts(SDKTagBaseC& tag) {
        std::vector<std::string> texts;
        const LONG count = tag.GetChoice()->GetCount();
        for (LONG entry = 0; entry < count; ++entry) {
            texts.emplace_back(tag.GetChoiceText(entry, 0));
        }
        return texts;
    }
};

TEST_F(ColourRulesTest, ThisModelOffersTheThreeColoursAndNoCustomColourOrEmboss) {
    ColourDriver& d = StartColour();
    EXPECT_EQ(ChoiceValues(d.DropOut), (std::vector<LONG>{0, 1, 2, 3}));
    EXPECT_EQ(Texts(d.DropOut), (std::vector<std::string>{"None", "Red", "Green", "Blue"}));
    EXPECT_EQ(ChoiceValues(d.DropOutBack), (std::vector<LONG>{0, 1, 2, 3}));
    EXPECT_EQ(ChoiceValues(d.ColorEmphasis), (std::vector<LONG>{0, 1, 2, 3}));
    EXPECT_EQ(Texts(d.ColorEmphasis),
              (std::vector<std::string>{"None", "Red Enhance", "Green Enhance", "Blue Enhance"}));
    EXPECT_EQ(ChoiceValues(d.ColorEffect),
              (std::vector<LONG>{0, 0x10582, 0x20582, 0x30582, 0x1071F, 0x2071F, 0x3071F}));
    EXPECT_EQ(Texts(d.ColorEffect),
              (std::vector<std::string>{"None", "Drop-out color Red", "Drop-out color Green",
                                        "Drop-out color Blue", "Red Enhance", "Green Enhance",
                                        "Blue Enhance"}));
    EXPECT_EQ(Texts(d.ColorEffectFront), Texts(d.ColorEffect));
    // The custom colour and its range are off: the range offers and reads 0.
    EXPECT_FALSE(d.DropOutRGB.IsEnabled());
    EXPECT_EQ(ChoiceValues(d.DropOutRange), (std::vector<LONG>{0}));
    d.DropOutRange.SetLong(0, 100);
    EXPECT_EQ(d.DropOutRange.GetLong(0), 0);
    EXPECT_EQ(ChoiceValues(d.EmbossEnhance), (std::vector<LONG>{0}));
    EXPECT_FALSE(d.EmbossEnhance.IsSaveable());
    EXPECT_STREQ(d.ColorEffectTitle.GetChoiceText(0, 0), "Drop-out color");
    EXPECT_STREQ(d.ColorEffectTitle.GetChoiceText(5, 0), "Drop-out color");
    EXPECT_EQ(d.DropOut.GetTagID(), 0x0582);
    EXPECT_EQ(d.ColorEmphasis.GetTagID(), 0x071F);
}

TEST_F(ColourRulesTest, AModelWithTheCustomColourAndEmbossOffersThemToo) {
    ColourDriver& d = StartColour({true, false, true, true});
    EXPECT_EQ(ChoiceValues(d.DropOut), (std::vector<LONG>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ChoiceValues(d.DropOutBack), (std::vector<LONG>{0}));
    const std::vector<LONG> effects = ChoiceValues(d.ColorEffect);
    EXPECT_EQ(effects.back(), 0x1075E);
    EXPECT_EQ(Texts(d.ColorEffect).back(), "Emboss Enhancement");
    EXPECT_TRUE(d.EmbossEnhance.IsSaveable());
    EXPECT_TRUE(d.DropOutRGB.IsEnabled());
    const std::vector<LONG> range = ChoiceValues(d.DropOutRange);
    ASSERT_FALSE(range.empty());
    EXPECT_EQ(range.front(), 6);
    EXPECT_EQ(range.back(), 358);
    EXPECT_EQ(d.DropOutRange.GetLong(0), 40);
    // Without the back side's drop-out, a back window offers none.
    d.Window.SetLong(0, -1);
    EXPECT_EQ(ChoiceValues(d.DropOut), (std::vector<LONG>{0}));
    d.Window.SetLong(0, 0);
}

struct EffectCase {
    const char* title;
    LONG set;
    LONG dropOut;
    LONG emphasis;
    LONG emboss;
    LONG reads;
};

class ColourEffects : public ColourRulesTest, public ::testing::WithParamInterface<EffectCase> {};

// The combined effect writes the three effect settings and reads the first that is set.
TEST_P(ColourEffects, TheEffectWritesTheThreeEffectSettings) {
    const EffectCase& entry = GetParam();
    ColourDriver& d = StartColour({true, true, false, true});
    d.DropOut.SetLong(0, 1);
    d.ColorEmphasis.SetLong(0, 2);
    d.EmbossEnhance.SetLong(0, 1);
    d.ColorEffect.SetLong(0, entry.set);
    EXPECT_EQ(d.DropOut.GetLong(0), entry.dropOut);
    EXPECT_EQ(d.ColorEmphasis.GetLong(0), entry.emphasis);
    EXPECT_EQ(d.EmbossEnhance.GetLong(0), entry.emboss);
    EXPECT_EQ(d.ColorEffect.GetLong(0), entry.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ColourEffects,
    ::testing::Values(EffectCase{"green drop out", 0x20582, 2, 0, 0, 0x20582},
                      EffectCase{"blue emphasis", 0x3071F, 0, 3, 0, 0x3071F},
                      EffectCase{"emboss", 0x1075E, 0, 0, 1, 0x1075E},
                      EffectCase{"none", 0, 0, 0, 0, 0},
                      EffectCase{"unknown setting", 0x51234, 0, 0, 0, 0},
                      // A value the setting does not offer is fitted by its own read.
                      EffectCase{"drop out beyond the colours", 0x70582, 0, 0, 0, 0}),
    tovex::test::TitleName());

TEST_F(ColourRulesTest, DropOutHidesTheEmphasisOfItsWindow) {
    ColourDriver& d = StartColour();
    d.ColorEmphasis.SetLong(0, 3);
    EXPECT_EQ(d.ColorEffect.GetLong(0), 0x3071F);
    d.DropOut.SetLong(0, 2);
    EXPECT_EQ(d.ColorEmphasis.GetLong(0), 0);
    EXPECT_EQ(d.ColorEffect.GetLong(0), 0x20582);
    EXPECT_EQ(d.ColorEmphasis.UserGetLong(0), 0);
    d.DropOut.SetLong(0, 0);
    EXPECT_EQ(d.ColorEmphasis.GetLong(0), 3);
}

TEST_F(ColourRulesTest, TheTwinsReachTheirSidesWindows) {
    ColourDriver& d = StartColour({}, 2);
    d.DropOut.SetLong(0, 1);
    d.DropOutFront.SetLong(0, 3);
    EXPECT_EQ(At(d, d.DropOut, 1), 3);
    EXPECT_EQ(At(d, d.DropOut, 2), 3);
    EXPECT_EQ(At(d, d.DropOut, -1), 1);
    EXPECT_EQ(At(d, d.DropOut, -2), 1);
    EXPECT_EQ(d.Window.GetLong(0), 0);
    // The back twin reads the back window of the current Window.
    d.Window.SetLong(0, -2);
    d.DropOut.SetLong(0, 2);
    d.Window.SetLong(0, 2);
    EXPECT_EQ(d.DropOutBack.GetLong(0), 2);
    d.Window.SetLong(0, 0);
    EXPECT_EQ(d.DropOutBack.GetLong(0), 1);
    EXPECT_EQ(d.DropOutFront.GetLong(0), 3);
    // A twin set while Window selects a window reaches that window only.
    d.Window.SetLong(0, -1);
    d.ColorEmphasisBack.SetLong(0, 0);
    d.DropOutFront.SetLong(0, 0);
    d.Window.SetLong(0, 0);
    EXPECT_EQ(At(d, d.DropOut, -1), 0);
    EXPECT_EQ(At(d, d.DropOut, 1), 3);
    EXPECT_EQ(At(d, d.DropOut, -2), 2);
    // The effect's twins write the effect settings of their side.
    d.ColorEffectBack.SetLong(0, 0x1071F);
    EXPECT_EQ(At(d, d.ColorEmphasis, -1), 1);
    EXPECT_EQ(At(d, d.DropOut, -2), 0);
    EXPECT_EQ(At(d, d.DropOut, 1), 3);
    EXPECT_EQ(d.ColorEffectBack.GetLong(0), 0x1071F);
    EXPECT_EQ(d.ColorEffectFront.GetLong(0), 0x30582);
}

TEST_F(ColourRulesTest, OnlyAChangeClearsTheSelectedPreference) {
    ColourDriver& d = StartColour();
    // Emphasis first: drop-out hides the emphasis of its window.
    for (SDKTagBaseC* tag : std::initializer_list<SDKTagBaseC*>{&d.ColorEmphasis, &d.DropOut}) {
        SCOPED_TRACE(tag->GetName());
        SelectPreference();
        tag->SetLong(0, tag->GetLong(0));
        EXPECT_TRUE(PreferenceSelected());
        tag->SetLong(0, tag->GetLong(0) == 1 ? 2 : 1);
        EXPECT_FALSE(PreferenceSelected());
    }
    d.SetBulkSetting(true);
    ExpectOnlyAChangingRestoreClears(d.DropOut, 3);
    d.SetBulkSetting(false);
}

TEST_F(ColourRulesTest, TheTransparencyTypeIsForBitonalScanDialogsOnly) {
    ColourDriver& d = StartColour();
    d.SamplesPerPixel.SetLong(0, 1);
    d.BitsPerSample.SetLong(0, 1);
    ASSERT_TRUE(d.IsImageType(SDKImageBitonal));
    d.TransparencyType.SetLong(0, 1);
    EXPECT_EQ(d.TransparencyType.GetLong(0), 0);
    d.m_Lifecycle.m_bScanDialogMode = true;
    SelectPreference();
    d.TransparencyType.SetLong(0, 0);
    EXPECT_TRUE(PreferenceSelected());
    d.TransparencyType.SetLong(0, 1);
    EXPECT_FALSE(PreferenceSelected());
    EXPECT_EQ(d.TransparencyType.GetLong(0), 1);
    d.BitsPerSample.SetLong(0, 8);
    EXPECT_EQ(d.TransparencyType.GetLong(0), 0);
    d.m_Lifecycle.m_bScanDialogMode = false;
}

// This model's enhanced colour (the second record) with a flatbed: the per-source values for a
// colour image only, their defaults, and the setting of the paper source in use with its alias.
class EnhancedColourDriver : public ColourDriver {
public:
    EnhancedColourDriver() : ColourDriver({}, 1) {}
    void NewDriver() override {
        ColourDriver::NewDriver();
        m_Caps.m_EnhancedColor[1].bOffered = true;
        m_Caps.m_lEnhancedColorValues[1] = 1;
    }
    bool IsFlatbedReported() override { return true; }
};

TEST_F(ColourRulesTest, EnhancedColourFollowsThePaperSourceOfAColourImage) {
    auto owned = std::make_unique<EnhancedColourDriver>();
    EnhancedColourDriver& d = *owned;
    driver = std::move(owned);
    driver->ApplicationOpen();
    driver->ApplicationStart();
    // Not for a grey image: the per-source values read 0 and take nothing.
    d.Mode.SetLong(0, 0x108);
    EXPECT_FALSE(d.FilterEnhancedColorFlatbed.IsEnabled());
    d.FilterEnhancedColorFeeder.SetLong(0, 1);
    EXPECT_EQ(d.FilterEnhancedColorFeeder.GetLong(0), 0);
    EXPECT_TRUE(d.FilterEnhancedColor.IsEnabled());

    d.Mode.SetLong(0, 0x308);
    EXPECT_EQ(ChoiceValues(d.FilterEnhancedColorFlatbed), (std::vector<LONG>{0, 1}));
    EXPECT_EQ(d.FilterEnhancedColorFlatbed.GetLongDefault(0), 1);
    EXPECT_EQ(d.FilterEnhancedColorFeeder.GetLongDefault(0), 0);
    d.FilterEnhancedColorFlatbed.SetLong(0, 0);
    d.FilterEnhancedColorFeeder.SetLong(0, 0);
    d.DocumentPlace.SetLong(0, 1);
    ASSERT_EQ(d.DocumentPlace.GetLong(0), 1);
    d.FilterEnhancedColorInternal.SetLong(0, 1);
    EXPECT_EQ(d.FilterEnhancedColorFlatbed.GetLong(0), 1);
    EXPECT_EQ(d.FilterEnhancedColorFeeder.GetLong(0), 0);
    EXPECT_EQ(d.FilterEnhancedColor.GetLong(0), 1);
    d.DocumentPlace.SetLong(0, 2);
    EXPECT_EQ(d.FilterEnhancedColor.GetLong(0), 0);
    d.FilterEnhancedColor.SetLong(0, 1);
    EXPECT_EQ(d.FilterEnhancedColorFeeder.GetLong(0), 1);
    EXPECT_EQ(d.FilterEnhancedColorInternal.GetLong(0), 1);
    // Only a change clears the selected preference.
    SelectPreference();
    d.FilterEnhancedColorFeeder.SetLong(0, 1);
    EXPECT_TRUE(PreferenceSelected());
    d.FilterEnhancedColorFeeder.SetLong(0, 0);
    EXPECT_FALSE(PreferenceSelected());

    // A model with neither record offers none of them.
    ColourDriver& without = StartColour();
    without.Mode.SetLong(0, 0x308);
    EXPECT_FALSE(without.FilterEnhancedColor.IsEnabled());
    EXPECT_FALSE(without.FilterEnhancedColorFeeder.IsEnabled());
}

}  // namespace
