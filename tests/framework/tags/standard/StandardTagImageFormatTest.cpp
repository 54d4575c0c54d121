// The standard image-format tags: Mode packs samples, bits, palette kind and scanned colour
// bits into one value and writes them back to its component tags, with a text per mode; the
// application's modifications of a component tag, and ModeLimit, narrow the modes; the device
// is told what the format needs (a palette image is scanned in colour); compressions follow
// the image; the colour map's entries stay within their range.
#include "tags/standard/StandardTagTestSupport.h"

namespace {

using StandardImageFormatTags = StandardTagTest;

// 2-bit and 24-bit colour with palette modes (including the optimised palette).
std::vector<SDKCapabilityPair> PaletteModel() {
    return TestModel({{1205, 0x82}, {13300, 3}});
}

TEST_F(StandardImageFormatTags, ModeReadsAndWritesItsComponents) {
    StandardTagDriver& scanner = Start(PaletteModel());
    const struct {
        LONG mode;
        LONG samples;
        LONG bits;
        LONG photometric;
        const char* text;
    } cases[] = {
        {0x101, 1, 1, 0, "Black and White"},
        {0x108, 1, 8, 0, "256-level Gray"},
        {0x308, 3, 8, 2, "24-bit Color"},
        {0x6030108, 1, 8, 3, "6-Bit Color -> 8-Bit Palette"},
        {0x20108, 1, 8, 3, "256-Color Optimized Palette"},
    };
    const std::vector<LONG> modes = ChoiceValues(scanner.mode);
    const std::vector<std::string> texts = ChoiceTexts(scanner.mode);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        scanner.mode.SetLong(0, test.mode);
        EXPECT_EQ(scanner.samplesPerPixel.GetLong(0), test.samples);
        EXPECT_EQ(scanner.bitsPerSample.GetLong(0), test.bits);
        EXPECT_EQ(scanner.photoMetric.GetLong(0), test.photometric);
        EXPECT_EQ(scanner.mode.GetLong(0), test.mode);
        const auto offered = std::find(modes.begin(), modes.end(), test.mode);
        ASSERT_NE(offered, modes.end());
        EXPECT_EQ(texts[static_cast<size_t>(offered - modes.begin())], test.text);
    }
    scanner.mode.SetLong(0, 0x308);
    EXPECT_EQ(scanner.scanBitsPerPixel.GetLong(0), 24);
    scanner.mode.SetLong(0, 0x6030108);
    EXPECT_EQ(scanner.scanBitsPerPixel.GetLong(0), 6);
    EXPECT_EQ(scanner.colorReductMethod.GetLong(0), 3);
}

TEST_F(StandardImageFormatTags, ExcludingColourSamplesRemovesTheColourModes) {
    StandardTagDriver& scanner = Start(PaletteModel());
    scanner.samplesPerPixel.AddExcludedChoice(3);
    for (LONG mode : ChoiceValues(scanner.mode)) {
        EXPECT_NE((mode >> 8) & 0xFF, 3) << std::hex << mode;
    }
    EXPECT_EQ(ChoiceValues(scanner.samplesPerPixel), std::vector<LONG>{1});
    // When no mode has what every component tag leaves, the first mode stays.
    scanner.samplesPerPixel.ClearExcludedChoices();
    scanner.samplesPerPixel.AddExcludedChoice(1);
    scanner.bitsPerSample.AddAllowedChoice(1);
    EXPECT_EQ(ChoiceValues(scanner.mode), std::vector<LONG>{0x101});
}

TEST_F(StandardImageFormatTags, AModeLimitOfEveryBitLeavesBlackAndWhite) {
    StandardTagDriver& scanner = Start(PaletteModel());
    scanner.modeLimit.SetLong(0, -1);
    EXPECT_EQ(ChoiceValues(scanner.mode), std::vector<LONG>{0x101});
    EXPECT_EQ(ChoiceValues(scanner.samplesPerPixel), std::vector<LONG>{1});
    EXPECT_EQ(ChoiceValues(scanner.bitsPerSample), std::vector<LONG>{1});
    // Leaving 8-bit grey and the optimised palette (bits 7 and 31).
    scanner.modeLimit.SetLong(0, ~static_cast<LONG>(0x80000080u));
    EXPECT_EQ(ChoiceValues(scanner.mode), (std::vector<LONG>{0x108, 0x20108}));
    EXPECT_EQ(ChoiceValues(scanner.bitsPerSample), std::vector<LONG>{8});
}

TEST_F(StandardImageFormatTags, TheDeviceScansAPaletteImageInColour) {
    StandardTagDriver& scanner = Start(PaletteModel());
    scanner.mode.SetLong(0, 0x6030108);
    EXPECT_EQ(scanner.samplesPerPixel.DriverGetLong(0), 3);
    EXPECT_EQ(scanner.bitsPerSample.DriverGetLong(0), 2);
    EXPECT_EQ(scanner.photoMetric.DriverGetLong(0), 1);
    scanner.mode.SetLong(0, 0x101);
    EXPECT_EQ(scanner.samplesPerPixel.DriverGetLong(0), 1);
    EXPECT_EQ(scanner.bitsPerSample.DriverGetLong(0), 1);
    EXPECT_EQ(scanner.photoMetric.DriverGetLong(0), 0);
}

TEST_F(StandardImageFormatTags, CompressionsFollowTheImage) {
    // Bitonal: none, Group 3 (both codings), Group 4, JBIG; grey: none, JBIG; 2-bit grey exists.
    StandardTagDriver& scanner = Start(TestModel({{1004, 0x2F}, {1104, 0x21}, {1105, 0x82}}));
    EXPECT_EQ(ChoiceValues(scanner.compression), (std::vector<LONG>{1, 3, 4, 0x8765}));
    EXPECT_EQ(ChoiceValues(scanner.group3Options), (std::vector<LONG>{0, 1}));
    EXPECT_EQ(scanner.group3Options.GetTagID(), 0x0124);
    scanner.bitsPerSample.SetLong(0, 8);
    EXPECT_EQ(ChoiceValues(scanner.compression), std::vector<LONG>{1});
    scanner.bitsPerSample.SetLong(0, 2);
    EXPECT_EQ(ChoiceValues(scanner.compression), std::vector<LONG>{0x8765});
    scanner.compression.SetLong(0, 0x8765);
    EXPECT_EQ(ChoiceValues(scanner.photoMetric), std::vector<LONG>{1});
    // K factor only for Group 3.
    EXPECT_FALSE(scanner.kFactor.IsEnabled());
    EXPECT_EQ(scanner.kFactor.GetLong(0), 4);
}

TEST_F(StandardImageFormatTags, JpegIsOfferedWhereTheImageAllowsIt) {
    // JPEG for grey and colour.
    StandardTagDriver& scanner = Start(TestModel({{1104, 0x41}, {1204, 0x41}}));
    scanner.mode.SetLong(0, 0x308);
    EXPECT_EQ(ChoiceValues(scanner.compression), (std::vector<LONG>{1, 6}));
    scanner.mode.SetLong(0, 0x108);
    EXPECT_EQ(ChoiceValues(scanner.compression), (std::vector<LONG>{1, 6}));
    scanner.compression.SetLong(0, 6);
    EXPECT_EQ(ChoiceValues(scanner.photoMetric), std::vector<LONG>{1});
    // Bitonal images are not JPEG-compressed.
    scanner.mode.SetLong(0, 0x101);
    EXPECT_EQ(ChoiceValues(scanner.compression), std::vector<LONG>{1});
}

TEST_F(StandardImageFormatTags, AnAddOnOrTheFilterStagesRotationLeavesNoCompression) {
    StandardTagDriver& scanner = Start(TestModel({{1004, 0x09}}));
    scanner.compression.SetLong(0, 4);
    EXPECT_EQ(scanner.compression.DriverGetLong(0), 4);
    // A turned page is rotated by the filter stage, which writes Group 4 for bitonal pages.
    scanner.scanOrientation.SetLong(0, 3);
    EXPECT_EQ(ChoiceValues(scanner.compression), (std::vector<LONG>{1, 4}));
    EXPECT_EQ(scanner.compression.DriverGetLong(0), 4);
    scanner.bitsPerSample.SetLong(0, 8);
    EXPECT_EQ(scanner.compression.DriverGetLong(0), 1);
}

TEST_F(StandardImageFormatTags, PlanarFillOrderAndDitherTellTheDeviceWhatItNeeds) {
    StandardTagDriver& scanner = Start(TestModel({{1206, 0x6}, {3301, 2}}));
    EXPECT_FALSE(scanner.planarConfiguration.IsEnabled());
    scanner.samplesPerPixel.SetLong(0, 3);
    EXPECT_EQ(ChoiceValues(scanner.planarConfiguration), (std::vector<LONG>{1, 2}));
    // The device does not deliver chunky colour itself (bit 0 of key 1206 clear).
    EXPECT_EQ(scanner.planarConfiguration.DriverGetLong(0), 5000);
    EXPECT_EQ(scanner.fillOrder.GetLong(0), 1);
    EXPECT_EQ(scanner.fillOrder.DriverGetLong(0), 2);
    // The dither applies to bitonal images only.
    EXPECT_STREQ(scanner.dither.GetAsciiCheck(false), "None");
    EXPECT_FALSE(scanner.dither.IsEnabled());
}

TEST_F(StandardImageFormatTags, ColourMapEntriesStayWithinTheirRange) {
    StandardTagDriver& scanner = Start(PaletteModel());
    scanner.bitsPerSample.SetLong(0, 8);
    const struct {
        LONG entry;
        LONG value;
    } cube[] = {{0, 0},   {36, 51},  {215, 255}, {216, 255}, {255, 255},
                {257, 0}, {262, 51}, {512, 0},   {517, 255}, {767, 153}};
    for (const auto& test : cube) {
        EXPECT_EQ(scanner.colorMap.GetLong(test.entry), test.value) << test.entry;
    }
    EXPECT_EQ(scanner.colorMap.GetChoice()->GetDefaultCount(), 768);
    scanner.bitsPerSample.SetLong(0, 1);
    const struct {
        LONG entry;
        LONG value;
    } eightColours[] = {{3, 0}, {4, 65535}, {8, 0}, {18, 65535}, {17, 0}, {33, 65535}, {40, 0}};
    for (const auto& test : eightColours) {
        EXPECT_EQ(scanner.colorMap.GetLong(test.entry), test.value) << test.entry;
    }
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { scanner.colorMap.GetLong(768); });
}

}  // namespace
