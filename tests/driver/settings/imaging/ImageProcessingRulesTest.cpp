// The image-processing switches on the maker's driver: what they offer with the model's
// capabilities, the combined edge emphasis and deskew views, crop detection under hi-speed text
// enhancement, and which sets clear the selected user preference.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"

namespace {

// The maker's driver with edge emphasis and driver deskew of the test's choosing.
class ImagingDriver : public TestMakerDriver {
public:
    ImagingDriver(LONG edgeDefault, bool deskew, std::vector<SDKCapabilityPair> pairs = TestModel())
        : TestMakerDriver(std::move(pairs)), m_lEdgeDefault(edgeDefault), m_bDeskew(deskew) {}
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_lEdgeEmphasisValue = m_lEdgeDefault;
        m_Caps.m_bDeskew = m_bDeskew;
    }
    // The business-card chute as the test has it.
    bool IsBizChuteOpened() override { return chuteOpen; }
    bool chuteOpen = false;

private:
    LONG m_lEdgeDefault;
    bool m_bDeskew;
};

class ImageProcessingRulesTest : public MakerDriverTest {
protected:
    ImagingDriver& StartImaging(LONG edgeDefault = 1, bool deskew = true,
                                std::vector<SDKCapabilityPair> pairs = TestModel()) {
        auto owned = std::make_unique<ImagingDriver>(edgeDefault, deskew, std::move(pairs));
        ImagingDriver& made = *owned;
        driver = std::move(owned);
        driver->ApplicationOpen();
        driver->ApplicationStart();
        return made;
    }
};

TEST_F(ImageProcessingRulesTest, EdgeEmphasisOffersTheModelsIntensitiesWhileItIsOn) {
    ImagingDriver& d = StartImaging();
    EXPECT_EQ(d.EdgeEmphasis.GetLong(0), 1);
    EXPECT_EQ(ChoiceValues(d.EdgeEmphasisIntensity), (std::vector<LONG>{1, 2, 3, 4, 5}));
    EXPECT_EQ(d.EdgeEmphasisIntensity.GetLong(0), 3);
    d.EdgeEmphasisEx.SetLong(0, 4);
    EXPECT_EQ(d.EdgeEmphasis.GetLong(0), 1);
    EXPECT_EQ(d.EdgeEmphasisIntensity.GetLong(0), 4);
    EXPECT_EQ(d.EdgeEmphasisEx.GetLong(0), 4);
    d.EdgeEmphasis.SetLong(0, 0);
    EXPECT_EQ(ChoiceValues(d.EdgeEmphasisIntensity), (std::vector<LONG>{3}));
    EXPECT_EQ(d.EdgeEmphasisIntensity.GetLong(0), 3);
    EXPECT_EQ(d.EdgeEmphasisEx.GetLong(0), 3);
    // Switched on again by the combined view.
    d.EdgeEmphasisEx.SetLong(0, 2);
    EXPECT_EQ(d.EdgeEmphasis.GetLong(0), 1);
    EXPECT_EQ(d.EdgeEmphasisIntensity.GetLong(0), 2);
    EXPECT_EQ(ChoiceValues(d.FilterIncreaseThinLine), (std::vector<LONG>{0}));
    EXPECT_EQ(ChoiceValues(d.CropMethod), (std::vector<LONG>{0}));
}

// The default of the switch is each driver's own, never the first driver's of the process.
TEST_F(ImageProcessingRulesTest, EachDriverOffersItsOwnEdgeEmphasisDefault) {
    EXPECT_EQ(StartImaging(0).EdgeEmphasis.GetLongDefault(0), 0);
    EXPECT_EQ(StartImaging(1).EdgeEmphasis.GetLongDefault(0), 1);
    EXPECT_EQ(StartImaging(0).EdgeEmphasis.GetLongDefault(0), 0);
}

TEST_F(ImageProcessingRulesTest, TheDeskewViewsReachQorDeskewThroughItsRules) {
    ImagingDriver& d = StartImaging();
    d.DeskewCompatible.SetLong(0, 1);
    EXPECT_EQ(d.QorDeskew.GetLong(0), 1);
    EXPECT_EQ(d.DeskewCompatible.GetLong(0), 1);
    d.DeskewEx.SetLong(0, 0);
    EXPECT_EQ(d.QorDeskew.GetLong(0), 0);
    d.DeskewEx.SetLong(0, 2);
    EXPECT_EQ(d.AutoDeskew.GetLong(0), 0);
    EXPECT_EQ(d.QorDeskew.GetLong(0), 1);
    EXPECT_EQ(d.DeskewEx.GetLong(0), 2);

    ImagingDriver& without = StartImaging(1, false);
    without.DeskewCompatible.SetLong(0, 1);
    EXPECT_EQ(without.DeskewCompatible.GetLong(0), 0);
    EXPECT_EQ(without.QorDeskew.UserGetLong(0), 0);
    EXPECT_EQ(ChoiceValues(without.DeskewCompatible), (std::vector<LONG>{0}));
}

TEST_F(ImageProcessingRulesTest, HiSpeedTextEnhancementWithholdsCropDetectionAndDeskew) {
    ImagingDriver& d = StartImaging();
    // Both further text-enhancement modes offered.
    d.m_Caps.m_bHiSpeedTextEnhance = true;
    d.m_Caps.m_bTextEnhancedModeOffered = true;
    d.CropDetect.SetLong(0, 2);
    EXPECT_EQ(d.CropDetect.GetLong(0), 2);
    d.CropDetect.SetLong(0, 0);
    d.FilterTextEnhancedEx.SetLong(0, 1);
    d.FilterTextEnhancedMode.SetLong(0, 2);
    ASSERT_TRUE(d.UsesHiSpeedTextEnhancement());
    EXPECT_FALSE(d.CropDetect.IsEnabled());
    EXPECT_EQ(d.CropDetect.GetLong(0), 2);
    EXPECT_FALSE(d.QorDeskew.IsEnabled());
    EXPECT_FALSE(d.EdgeEmphasis.IsEnabled());
    // Advanced text enhancement II withholds edge emphasis only.
    d.FilterTextEnhancedMode.SetLong(0, 3);
    EXPECT_TRUE(d.CropDetect.IsEnabled());
    EXPECT_EQ(d.CropDetect.GetLong(0), 0);
    EXPECT_TRUE(d.QorDeskew.IsEnabled());
    EXPECT_FALSE(d.EdgeEmphasis.IsEnabled());
}

TEST_F(ImageProcessingRulesTest, OnlyAChangeClearsTheSelectedPreference) {
    struct SwitchCase {
        SDKTagBaseC* tag;
        LONG other;
    };
    ImagingDriver& d = StartImaging();
    for (const SwitchCase& entry :
         {SwitchCase{&d.TagNotchErase, 1}, SwitchCase{&d.MedianFilter, 1},
          SwitchCase{&d.QorDeskew, 1}, SwitchCase{&d.CropDetect, 2},
          SwitchCase{&d.EdgeEmphasisIntensity, 5}, SwitchCase{&d.TagDeleteHole, 1}}) {
        SCOPED_TRACE(entry.tag->GetName());
        SelectPreference();
        entry.tag->SetLong(0, entry.tag->GetLong(0));
        EXPECT_TRUE(PreferenceSelected());
        entry.tag->SetLong(0, entry.other);
        EXPECT_EQ(entry.tag->GetLong(0), entry.other);
        EXPECT_FALSE(PreferenceSelected());
    }
    d.SetBulkSetting(true);
    ExpectOnlyAChangingRestoreClears(d.MedianFilter, 0);
    d.SetBulkSetting(false);
}

// The ASC filter is the automatic brightness of a plain bitonal image: offered only by a model
// with the filter, withheld by a dither, text enhancement or another image type; it and its
// brightness, and the text-enhancement switch, are saved only where the model offers them.
TEST_F(ImageProcessingRulesTest, TheAscFilterIsTheAutomaticBrightnessOfAPlainBitonalImage) {
    static const char* const none = "None";
    static const char* const diffusion = "Error Diffusion";
    const std::vector<SDKCapabilityPair> dithers =
        TestModel({{1050 | CapabilityText, reinterpret_cast<LONG_PTR>(none)},
                   {1051 | CapabilityText, reinterpret_cast<LONG_PTR>(diffusion)}});
    ImagingDriver& plain = StartImaging(1, true, dithers);
    EXPECT_FALSE(plain.FilterAsc.IsEnabled());
    EXPECT_FALSE(plain.FilterAscBrightness.IsEnabled());
    for (SDKTagBaseC* tag : {static_cast<SDKTagBaseC*>(&plain.FilterAsc),
                             static_cast<SDKTagBaseC*>(&plain.FilterAscBrightness),
                             static_cast<SDKTagBaseC*>(&plain.FilterTextEnhancedEx)}) {
        EXPECT_FALSE(tag->IsSaveable()) << tag->GetName();
    }

    ImagingDriver& d = StartImaging(1, true, dithers);
    d.m_Caps.m_AscBrightness = {true, 1, 50, 25, 0};
    for (SDKTagBaseC* tag : {static_cast<SDKTagBaseC*>(&d.FilterAsc),
                             static_cast<SDKTagBaseC*>(&d.FilterAscBrightness),
                             static_cast<SDKTagBaseC*>(&d.FilterTextEnhancedEx)}) {
        EXPECT_TRUE(tag->IsSaveable()) << tag->GetName();
    }
    d.Mode.SetLong(0, 0x101);
    d.Dither.SetAscii("None");
    ASSERT_TRUE(d.FilterAsc.IsEnabled());
    d.FilterAsc.SetLong(0, 1);
    EXPECT_EQ(d.BrightnessAuto.GetLong(0), 1);
    EXPECT_EQ(d.FilterAsc.GetLong(0), 1);
    const std::vector<LONG> range = ChoiceValues(d.FilterAscBrightness);
    ASSERT_EQ(range.size(), 50u);
    EXPECT_EQ(d.FilterAscBrightness.GetLongDefault(0), 25);
    SelectPreference();
    d.FilterAscBrightness.SetLong(0, 40);
    EXPECT_EQ(d.FilterAscBrightness.GetLong(0), 40);
    EXPECT_FALSE(PreferenceSelected());
    // A dither, text enhancement or a grey image withhold the filter and its brightness.
    d.Dither.SetAscii("Error Diffusion");
    EXPECT_FALSE(d.FilterAsc.IsEnabled());
    EXPECT_EQ(d.FilterAscBrightness.GetLong(0), 0);
    d.Dither.SetAscii("None");
    d.FilterTextEnhancedEx.SetLong(0, 1);
    EXPECT_FALSE(d.FilterAsc.IsEnabled());
    d.FilterTextEnhancedEx.SetLong(0, 0);
    d.Mode.SetLong(0, 0x108);
    EXPECT_FALSE(d.FilterAsc.IsEnabled());
}

TEST_F(ImageProcessingRulesTest, TheExtendedContrastAndTheStatusTextAreViews) {
    ImagingDriver& d = StartImaging();
    d.m_Caps.m_bTextEnhancedModeOffered = true;
    // Off with text enhancement off, as the contrast it shows.
    EXPECT_FALSE(d.TextEnhanceContrastExtended.IsEnabled());
    EXPECT_EQ(d.TextEnhanceContrastExtended.GetLong(0), 128);
    d.Mode.SetLong(0, 0x101);
    d.FilterTextEnhancedEx.SetLong(0, 1);
    d.FilterTextEnhancedMode.SetLong(0, 3);
    ASSERT_TRUE(d.TextEnhanceContrastExtended.IsEnabled());
    d.TextEnhanceContrastExtended.SetLong(0, 77);
    EXPECT_EQ(d.TextEnhanceContrast.GetLong(0), 77);
    EXPECT_EQ(d.TextEnhanceContrastExtended.GetLong(0), 77);

    EXPECT_STREQ(d.ScannerStatusInformation.GetAscii(), "");
    d.chuteOpen = true;
    EXPECT_STREQ(d.ScannerStatusInformation.GetAscii(),
                 "The business card feeder has been opened.");
    d.chuteOpen = false;
    EXPECT_STREQ(d.ScannerStatusInformation.GetAscii(), "");
}

}  // namespace
