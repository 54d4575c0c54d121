// The image-format settings on the maker's driver: the modes this model offers and their texts,
// what a mode sets in its components, the mode limit, the options that follow the format
// (K factor, planar configuration, dither, colour map), the compression offered by the model's
// masks and given to the scan side, and the scan panel's notice of a changed component.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MakerDriverTestSupport.h"
#include "support/ParameterNames.h"

namespace {

using FormatNotice = std::pair<LONG, LONG>;

// The maker's driver recording what it tells the scan panel.
class FormatDriver : public TestMakerDriver {
public:
    using TestMakerDriver::TestMakerDriver;
    void SendSettingsToPanel(LONG tag, LONG code) override { panelNotices.emplace_back(tag, code); }
    std::vector<FormatNotice> panelNotices;
};

LONG_PTR FormatText(const char* text) {
    return reinterpret_cast<LONG_PTR>(text);
}

// The test model with the two dithers and the grey depths of `greyDepths` (capability 1105).
std::vector<SDKCapabilityPair> FormatModel(std::vector<SDKCapabilityPair> overrides = {},
                                           LONG greyDepths = 0x80) {
    static const char* const none = "None";
    static const char* const diffusion = "Error Diffusion";
    overrides.insert(overrides.end(), {{1050 | CapabilityText, FormatText(none)},
                                       {1051 | CapabilityText, FormatText(diffusion)},
                                       {1105, greyDepths}});
    return TestModel(std::move(overrides));
}

class ImageFormatTest : public MakerDriverTest {
protected:
    FormatDriver& StartFormat(std::vector<SDKCapabilityPair> overrides = {},
                              LONG greyDepths = 0x80) {
        auto owned = std::make_unique<FormatDriver>(FormatModel(std::move(overrides), greyDepths));
        FormatDriver& format = *owned;
        driver = std::move(owned);
        driver->ApplicationOpen();
        driver->ApplicationStart();
        return format;
    }
};

TEST_F(ImageFormatTest, TheModesOfThisModelWithTheirTexts) {
    FormatDriver& format = StartFormat();
    EXPECT_EQ(ChoiceValues(format.Mode), (std::vector<LONG>{0x101, 0x108, 0x308}));
    EXPECT_STREQ(format.Mode.GetChoiceText(0, 0), "Black and White");
    EXPECT_STREQ(format.Mode.GetChoiceText(1, 0), "256-level Gray");
    EXPECT_STREQ(format.Mode.GetChoiceText(2, 0), "24-bit Color");
    EXPECT_EQ(format.Mode.GetLong(0), 0x101);
    EXPECT_FALSE(format.Mode.IsSaveable());
    EXPECT_EQ(format.Mode.GetTagID(), 0);
}

struct FormatModeCase {
    const char* title;
    LONG mode;
    LONG samples;
    LONG bits;
    LONG photometric;
    // What the scan side is told: the model's photometric of the image type (-1: not asked).
    LONG devicePhotometric;
    LONG readBack;
};

void PrintTo(const FormatModeCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const FormatModeCase kFormatModeCases[] = {
    {"colour", 0x308, 3, 8, 2, 1, 0x308},
    {"grey", 0x108, 1, 8, 0, 1, 0x108},
    {"black and white", 0x101, 1, 1, 0, 0, 0x101},
    // A mode whose components are not offered: each component reads its choice's default.
    {"four-bit grey not offered", 0x104, 1, 1, 0, -1, 0x101},
};

class ModeComponents : public ImageFormatTest,
                       public ::testing::WithParamInterface<FormatModeCase> {};

TEST_P(ModeComponents, AModeSetsItsComponentsAndReadsBack) {
    const FormatModeCase& test = GetParam();
    FormatDriver& format = StartFormat();
    format.Mode.SetLong(0, test.mode);
    EXPECT_EQ(format.SamplesPerPixel.GetLong(0), test.samples);
    EXPECT_EQ(format.BitsPerSample.GetLong(0), test.bits);
    EXPECT_EQ(format.PhotoMetric.GetLong(0), test.photometric);
    if (test.devicePhotometric >= 0) {
        EXPECT_EQ(format.PhotoMetric.DriverGetLong(0), test.devicePhotometric);
    }
    EXPECT_EQ(format.ScanBitsPerPixel.GetLong(0), test.samples * test.bits);
    EXPECT_EQ(format.Mode.GetLong(0), test.readBack);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeComponents, ::testing::ValuesIn(kFormatModeCases),
                         tovex::test::TitleName());

TEST_F(ImageFormatTest, TheModeLimitRemovesModesAndTheirDepths) {
    FormatDriver& format = StartFormat();
    EXPECT_FALSE(format.ModeLimit.IsSaveable());
    format.ModeLimit.SetLong(0, 0x80);
    EXPECT_EQ(ChoiceValues(format.Mode), (std::vector<LONG>{0x101, 0x308}));
    EXPECT_EQ(ChoiceValues(format.SamplesPerPixel), (std::vector<LONG>{1, 3}));
    EXPECT_EQ(ChoiceValues(format.BitsPerSample), (std::vector<LONG>{1}));

    // Nothing survives: black and white alone.
    format.ModeLimit.SetLong(0, (1 << 0) | (1 << 7) | (1 << 23));
    EXPECT_EQ(ChoiceValues(format.Mode), (std::vector<LONG>{0x101}));
    EXPECT_EQ(ChoiceValues(format.SamplesPerPixel), (std::vector<LONG>{1}));

    format.ModeLimit.SetLong(0, 0);
    EXPECT_EQ(ChoiceValues(format.Mode), (std::vector<LONG>{0x101, 0x108, 0x308}));
}

TEST_F(ImageFormatTest, TheOptionsFollowTheFormat) {
    FormatDriver& format = StartFormat();
    // No Group 3 on this model: the K factor is off and reads 4.
    EXPECT_FALSE(format.KFactor.IsEnabled());
    EXPECT_EQ(format.KFactor.GetLong(0), 4);
    EXPECT_FALSE(format.KFactor.IsSaveable());

    struct FormatCase {
        LONG mode;
        bool planarEnabled;
        std::vector<std::string> dithers;
        const char* dither;
    };
    const FormatCase cases[] = {
        {0x101, false, {"None", "Error Diffusion"}, "Error Diffusion"},
        {0x108, false, {"None"}, "None"},
        {0x308, true, {"None"}, "None"},
    };
    for (const FormatCase& test : cases) {
        SCOPED_TRACE(test.mode);
        format.Mode.SetLong(0, test.mode);
        EXPECT_EQ(format.PlanarConfiguration.IsEnabled(), test.planarEnabled);
        EXPECT_EQ(format.PlanarConfiguration.GetLong(0), 1);
        format.Dither.SetAscii("Error Diffusion");
        SDKChoicePtrC choice = format.Dither.GetChoice();
        std::vector<std::string> offered;
        for (LONG entry = 0; entry < choice->GetCount(); ++entry) {
            offered.emplace_back(choice->GetAscii(entry));
        }
        EXPECT_EQ(offered, test.dithers);
        EXPECT_STREQ(format.Dither.GetAscii(), test.dither);
        format.Dither.SetAscii("None");
    }
}

TEST_F(ImageFormatTest, TheColourMapIsComputedFromTheDepth) {
    FormatDriver& format = StartFormat({}, 0x88);
    format.Mode.SetLong(0, 0x108);
    const LONG eightBit[][2] = {{0, 0}, {215, 255}, {767, 153}, {766, 102}, {250, 255}, {300, 51}};
    for (const auto& entry : eightBit) {
        SCOPED_TRACE(entry[0]);
        EXPECT_EQ(format.ColorMap.GetLong(entry[0]), entry[1]);
    }
    format.Mode.SetLong(0, 0x104);
    ASSERT_EQ(format.BitsPerSample.GetLong(0), 4);
    const LONG fourBit[][2] = {{5, 65535}, {13, 0}, {4, 65535}, {3, 0}, {19, 65535}, {33, 65535}};
    for (const auto& entry : fourBit) {
        SCOPED_TRACE(entry[0]);
        EXPECT_EQ(format.ColorMap.GetLong(entry[0]), entry[1]);
    }
    // An index beyond the table is refused.
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { format.ColorMap.GetLong(768); });
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { format.ColorMap.GetLong(-1); });
}

// A changed component clears the selected preference and tells the scan panel brightness,
// then contrast; an unchanged one does neither.
TEST_F(ImageFormatTest, AChangedComponentTellsThePanelBrightnessThenContrast) {
    FormatDriver& format = StartFormat();
    const std::vector<FormatNotice> announced = {{0x0502, 0x17}, {0x0501, 0x17}};
    SelectPreference();
    format.panelNotices.clear();
    format.SamplesPerPixel.SetLong(0, 1);
    EXPECT_TRUE(format.panelNotices.empty());
    EXPECT_TRUE(PreferenceSelected());

    format.SamplesPerPixel.SetLong(0, 3);
    EXPECT_EQ(format.panelNotices, announced);
    EXPECT_FALSE(PreferenceSelected());

    format.panelNotices.clear();
    format.BitsPerSample.SetLong(0, 8);
    EXPECT_TRUE(format.panelNotices.empty());

    format.Mode.SetLong(0, 0x101);
    format.panelNotices.clear();
    format.Dither.SetAscii("Error Diffusion");
    EXPECT_EQ(format.panelNotices, announced);
    format.panelNotices.clear();
    format.Dither.SetAscii("Error Diffusion");
    EXPECT_TRUE(format.panelNotices.empty());

    // A restore announces only a change.
    format.BitsPerSample.SaveValue();
    format.BitsPerSample.SaveValue();
    format.panelNotices.clear();
    format.BitsPerSample.RestoreValue();
    EXPECT_TRUE(format.panelNotices.empty());
    format.BitsPerSample.SetLong(0, 8);
    format.panelNotices.clear();
    format.BitsPerSample.RestoreValue();
    EXPECT_EQ(format.BitsPerSample.GetLong(0), 1);
    EXPECT_EQ(format.panelNotices, announced);
    // Values of these settings that come from the scan side are not taken over.
    EXPECT_FALSE(format.SamplesPerPixel.IsSticky());
    EXPECT_FALSE(format.BitsPerSample.IsSticky());
    EXPECT_FALSE(format.Compression.IsSticky());
    EXPECT_FALSE(format.Dither.IsSticky());
}

struct FormatCompressionCase {
    const char* title;
    LONG mask;
    LONG restriction;
    std::vector<LONG> offered;
};

void PrintTo(const FormatCompressionCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const FormatCompressionCase kFormatCompressionCases[] = {
    {"none only", 0x01, 0, {1}},
    {"none, group 3 and JPEG", 0x47, 0, {1, 3, 6}},
    {"JPEG restricted", 0x47, 1, {1, 3}},
    {"restriction by the model's query", 0x47, 2, {1, 3, 6}},
    {"every row", 0x7F, 0, {1, 3, 4, 5, 34661, 6}},
    {"group 3 by its other bit", 0x04, 0, {3}},
    {"no row", 0x80, 0, {1}},
};

class CompressionChoices : public ImageFormatTest,
                           public ::testing::WithParamInterface<FormatCompressionCase> {};

TEST_P(CompressionChoices, TheModelsMaskGivesTheList) {
    const FormatCompressionCase& test = GetParam();
    FormatDriver& format = StartFormat({{1004, test.mask}, {1104, 0x01}});
    format.m_Libraries.m_AppInfo.lCompression = test.restriction;
    EXPECT_EQ(ChoiceValues(format.Compression), test.offered);
    EXPECT_EQ(format.Compression.GetChoice()->GetLongDefault(0), test.offered.front());
    // The grey mask is the grey image's.
    format.Mode.SetLong(0, 0x108);
    EXPECT_EQ(ChoiceValues(format.Compression), (std::vector<LONG>{1}));
}

INSTANTIATE_TEST_SUITE_P(Masks, CompressionChoices, ::testing::ValuesIn(kFormatCompressionCases),
                         tovex::test::TitleName());

// The scan side gets the stored compression while the current choices hold it, else none;
// each driver offers what its own table gives.
TEST_F(ImageFormatTest, TheScanSideGetsAnOfferedCompressionOnly) {
    FormatDriver& format = StartFormat({{1004, 0x0F}});
    format.Compression.SetLong(0, 4);
    EXPECT_EQ(format.Compression.DriverGetLong(0), 4);
    EXPECT_EQ(format.Window.GetLong(0), 0);

    auto other = std::make_unique<FormatDriver>(FormatModel({{1004, 0x01}}));
    other->ApplicationOpen();
    other->ApplicationStart();
    EXPECT_EQ(ChoiceValues(other->Compression), (std::vector<LONG>{1}));
    other->Compression.SDKTagLongC::SetLong(0, 4);
    EXPECT_EQ(other->Compression.DriverGetLong(0), 1);
    EXPECT_EQ(ChoiceValues(format.Compression), (std::vector<LONG>{1, 3, 4}));

    // Grey offers none but 1: the stored 4 is not given to the scan side.
    format.Mode.SetLong(0, 0x108);
    format.Compression.SDKTagLongC::SetLong(0, 4);
    EXPECT_EQ(format.Compression.DriverGetLong(0), 1);
    other.reset();
}

// One window a side: the format is kept once; with several front windows, per window.
TEST_F(ImageFormatTest, TheFormatIsKeptPerWindowOnlyWithSeveralWindows) {
    FormatDriver& single = StartFormat();
    LONG count = -1;
    single.Mode.GetIndexTags(&count);
    EXPECT_EQ(count, 0);

    auto owned = std::make_unique<FormatDriver>(FormatModel(), 2, 1);
    FormatDriver& multi = *owned;
    driver = std::move(owned);
    multi.ApplicationOpen();
    multi.ApplicationStart();
    for (SDKTagBaseC* tag :
         {static_cast<SDKTagBaseC*>(&multi.Mode), static_cast<SDKTagBaseC*>(&multi.SamplesPerPixel),
          static_cast<SDKTagBaseC*>(&multi.BitsPerSample),
          static_cast<SDKTagBaseC*>(&multi.Compression),
          static_cast<SDKTagBaseC*>(&multi.Dither)}) {
        SCOPED_TRACE(tag->GetName());
        const char* const* names = tag->GetIndexTags(&count);
        ASSERT_EQ(count, 1);
        EXPECT_STREQ(names[0], "Window");
    }
    multi.Window.SetLong(0, 2);
    multi.Mode.SetLong(0, 0x308);
    multi.Window.SetLong(0, 1);
    EXPECT_EQ(multi.Mode.GetLong(0), 0x101);
    multi.Window.SetLong(0, 2);
    EXPECT_EQ(multi.Mode.GetLong(0), 0x308);
}

}  // namespace
