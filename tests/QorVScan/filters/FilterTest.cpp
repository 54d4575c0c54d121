// The filter chain and the model's filters on small rasters: threshold tables, grey conversion,
// the gamma and edge switches, cut-out in normal filtering, re-sampling that leaves the kept
// image as it was, the sRGB matrices, the gamma curves, HSV drop-out, the flatbed's padding, the
// re-sampling classes, the bounds of the feeder's cut and the size detector's arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ScannerHost.h"
#include "filters/CQorModelFilters.h"
#include "settings/VSSettings.h"
#include "support/TemporaryMachine.h"

using qorvs_test::Window;
using tovex::test::MachineTest;

namespace {

// Builds an 8-bit raster and copies `pixels` in, one line after another. The checks here are
// EXPECT and not ASSERT because GoogleTest's ASSERT macros need a function that returns void.
std::unique_ptr<CQorImageRaster> FilterRaster(LONG width, LONG height, LONG samples,
                                              const std::vector<BYTE>& pixels,
                                              LONG resolution = 150) {
    auto raster = std::make_unique<CQorImageRaster>();
    ImageInfoRecord record{};
    record.lSize = sizeof record;
    record.lWidth = width;
    record.lHeight = height;
    // Bytes in a line, with no padding: 200 pixels of 3 samples give 600. Pixel i therefore starts
    // at byte i * samples, which the flat vectors in the tests depend on.
    record.lSync = width * samples;
    record.lBps = 8;
    record.lSpp = samples;
    record.lXResolution = resolution;
    record.lYResolution = resolution;
    EXPECT_TRUE(raster->SetType(1));
    EXPECT_TRUE(raster->SetImageInfo(record));
    if (!pixels.empty()) {
        EXPECT_EQ(pixels.size(), raster->GetSize());
        std::memcpy(raster->GetBuffer(), pixels.data(), pixels.size());
    }
    return raster;
}

// Takes a snapshot of the raster's bytes. A raster without a buffer gives an empty vector, so a
// comparison fails with a readable message instead of reading through a null pointer.
std::vector<BYTE> FilterBytes(CQorImageRaster& raster) {
    BYTE* data = raster.GetBuffer();
    return data == nullptr ? std::vector<BYTE>{} : std::vector<BYTE>(data, data + raster.GetSize());
}

// Holds the settings that a test's filters are given by address. GoogleTest makes a new fixture
// for each test, so windows, tables and pages start afresh, and filters local to a test body are
// gone before settings_ is.
class FilterTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        qorvs::SetKeyNameFormat(qorvs::kKeyNameFormat);
    }
    void TearDown() override { qorvs::SetKeyNameFormat(""); }
    // A failed ASSERT in here leaves only this helper: the failure is recorded, but the calling
    // test carries on. The same holds for Windows and Page.
    static void Set(const char* name, DWORD value) {
        ASSERT_TRUE(qorvs::WriteSetting(qorvs::SettingsKey::Filter, name, value));
    }
    // Both sets of the front side get `window` (the host asked for what the scanner scans).
    void Windows(const Window& received, const Window& adjusted) {
        for (auto [set, values] : {std::pair{CQorScanSettings::RECEIVED, &received},
                                   std::pair{CQorScanSettings::ADJUSTED, &adjusted}}) {
            const std::vector<BYTE> bytes = values->Bytes();
            ASSERT_TRUE(
                settings_.Window(set, 0).Assign(bytes.data(), static_cast<DWORD>(bytes.size())));
        }
    }
    // Fills one mode page block. Tests that use CreateModelFilter must call this first, since the
    // class it returns follows from the pages as they stand at that moment.
    void Page(CQorMemoryBlock& block, const std::vector<BYTE>& bytes) {
        ASSERT_TRUE(block.Assign(bytes.data(), static_cast<DWORD>(bytes.size())));
    }

    CQorScanSettings settings_;
};

Window ColourWindow() {
    Window window;
    window.composition = 5;
    return window;
}

}  // namespace

// Rows of `expected` are base, feeder and flatbed; columns follow the brightness order 128, 0,
// 255. In each row the darker setting gives the higher threshold: the base goes from 245 at
// brightness 0 to 35 at 255. Calling through CQorFilter pointers also checks that each class
// answers with its own table.
TEST_F(FilterTest, ThresholdTablesOfTheBaseAndTheModel) {
    CQorPanFilter base(&settings_);
    CQorTarsinFilter feeder(&settings_);
    CQorTarsinFlatbedFilter flatbed(&settings_);
    const DWORD brightness[3] = {128, 0, 255};
    const DWORD expected[3][3] = {{132, 245, 35}, {94, 172, 36}, {109, 166, 41}};
    CQorFilter* filters[3] = {&base, &feeder, &flatbed};
    for (int f = 0; f < 3; ++f)
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(filters[f]->BinarizeThreshold(brightness[b]), expected[f][b]) << f << b;
}

TEST_F(FilterTest, ColourBecomesGreyWithTheLuminanceWeights) {
    // The scan is in colour while the host's window keeps the default composition, so the two sets
    // differ in just the point that this step converts.
    Windows(Window{}, ColourWindow());
    CQorPanFilter filter(&settings_);
    auto raster = FilterRaster(2, 1, 3, {255, 255, 255, 0, 0, 255});
    ASSERT_TRUE(filter.ColorToGray(*raster, 3, 1, 0, 0));
    EXPECT_EQ(raster->Info().lSpp, 1);
    // White keeps 255, as the weights add up to one. Pure blue gives 255 x 0.114 = 29.07, stored
    // as 29. The conversion is done in place, so the raster shrinks from 6 bytes to 2.
    EXPECT_EQ(FilterBytes(*raster), (std::vector<BYTE>{255, 29}));
}

TEST_F(FilterTest, GammaAndEdgeSwitchesSkipTheirSteps) {
    Window custom;
    custom.customGamma = true;
    Windows(custom, custom);
    CQorGammaData* grey = settings_.Table(2, 0);
    std::vector<BYTE> inverted(256);
    for (int i = 0; i < 256; ++i)
        inverted[i] = static_cast<BYTE>(255 - i);
    // The table needs one entry for each 8-bit level. An inverting one makes a run of the step
    // easy to see: 10 becomes 245 and 200 becomes 55.
    ASSERT_TRUE(grey->Assign(inverted.data(), 256));
    Page(settings_.Page36(CQorScanSettings::PAGE_CURRENT), qorvs_test::Page36(3, 0));
    CQorPanFilter filter(&settings_);

    auto raster = FilterRaster(2, 1, 1, {10, 200});
    ASSERT_TRUE(filter.GRC(*raster, 3, 1, 0, 0));
    EXPECT_EQ(FilterBytes(*raster), (std::vector<BYTE>{245, 55}));
    Set("CancelGamma", 1);
    // Runs on the raster that is already inverted. If the switch were ignored, a second inversion
    // would bring back 10 and 200, so unchanged bytes prove that the step was skipped.
    ASSERT_TRUE(filter.GRC(*raster, 3, 1, 0, 0));
    EXPECT_EQ(FilterBytes(*raster), (std::vector<BYTE>{245, 55}));

    // No image-processing library here: the edge step fails unless it is switched off.
    EXPECT_FALSE(filter.Edge(*raster, 3, 1, 0, 0));
    Set("CancelEdge", 1);
    EXPECT_TRUE(filter.Edge(*raster, 3, 1, 0, 0));
    // Comes after both edge calls, so the one that failed must have left the pixels alone just
    // like the one that was switched off.
    EXPECT_EQ(FilterBytes(*raster), (std::vector<BYTE>{245, 55}));
}

TEST_F(FilterTest, SwitchesAreReadAtAnImagesFirstBandAndKeptForItsOtherBands) {
    Window custom;
    custom.customGamma = true;
    Windows(custom, custom);
    std::vector<BYTE> inverted(256);
    for (int i = 0; i < 256; ++i)
        inverted[i] = static_cast<BYTE>(255 - i);
    ASSERT_TRUE(settings_.Table(2, 0)->Assign(inverted.data(), 256));
    CQorPanFilter filter(&settings_);
    struct Band {
        int mode;
        DWORD cancelGamma;  // written before the band
        BYTE expected;      // of the sample 10
    };
    // The switch changes in the middle of an image on purpose. The first image starts with 0, so
    // its NEXT and END bands still invert 10 to 245 although the setting is now 1; the second
    // starts with 1 and keeps 10 although it goes back to 0. WHOLE is an image of its own and
    // reads the setting again. Reading it for each band would leave a page partly corrected.
    const Band bands[] = {
        {CQorFilter::FIRST, 0, 245}, {CQorFilter::NEXT, 1, 245}, {CQorFilter::END, 1, 245},
        {CQorFilter::FIRST, 1, 10},  {CQorFilter::NEXT, 0, 10},  {CQorFilter::WHOLE, 0, 245},
    };
    for (const Band& band : bands) {
        SCOPED_TRACE(band.mode);
        Set("CancelGamma", band.cancelGamma);
        // Each band gets a new raster holding 10. Passing the same one on would invert 245 back to
        // 10 and hide which setting was used.
        auto raster = FilterRaster(1, 1, 1, {10});
        ASSERT_TRUE(filter.GRC(*raster, band.mode, 1, 0, 0));
        EXPECT_EQ(FilterBytes(*raster), std::vector<BYTE>{band.expected});
    }
}

TEST_F(FilterTest, NormalFilteringNeverCropsInCutOut) {
    Window small;
    small.width = 1200;
    // The two sets disagree about the width, the case in which a crop might be expected. CutOut
    // must still report success and leave the 4 x 3 raster whole.
    Windows(small, Window{});
    CQorPanFilter filter(&settings_);
    auto raster = FilterRaster(4, 3, 1, std::vector<BYTE>(12, 7));
    ASSERT_TRUE(filter.CutOut(*raster, 0, 1, 0, 0));
    EXPECT_EQ(raster->Info().lWidth, 4);
    EXPECT_EQ(raster->Info().lHeight, 3);
}

TEST_F(FilterTest, ResamplingTwiceGivesTheSameBytesAndKeepsTheImage) {
    Set("CancelGamma", 1);
    Window received;
    received.xResolution = 300;
    received.yResolution = 300;
    received.width = 40;   // 10 pixels
    received.length = 32;  // 8 lines
    // The re-scan window works in 1/1200 inch: x 8 is 2 pixels into the kept 300 dpi image, and 24
    // x 16 units at 150 dpi come to 3 pixels by 2 lines. It lies inside the 40 x 32 units that
    // were kept.
    Window rescan = received;
    rescan.identifier = 2;
    rescan.xResolution = 150;
    rescan.yResolution = 150;
    rescan.x = 8;
    rescan.width = 24;
    rescan.length = 16;
    Windows(received, received);
    const std::vector<BYTE> bytes = rescan.Bytes();
    ASSERT_TRUE(settings_.Window(CQorScanSettings::RESCAN, 0).Assign(bytes.data(), 52));
    CQorTarsinResamplingFilter filter(&settings_);

    CQorImageRaster kept;
    ASSERT_TRUE(kept.SetType(2));
    std::vector<BYTE> all;
    for (int band = 0; band < 2; ++band) {
        std::vector<BYTE> pixels(40);
        // The largest value is 40 + 39 x 3 = 157, so nothing wraps in the cast and the samples of
        // a band all differ.
        for (int i = 0; i < 40; ++i)
            pixels[i] = static_cast<BYTE>(band * 40 + i * 3);
        all.insert(all.end(), pixels.begin(), pixels.end());
        auto piece = FilterRaster(10, 4, 1, pixels, 300);
        ASSERT_TRUE(kept.Append(*piece));
    }
    CQorImageRaster first;
    CQorImageRaster second;
    // Resample reports success with 0, unlike the filter steps, which return true. The second call
    // uses the same filter and kept image with a new target, so any state left over from the first
    // would show as different bytes.
    ASSERT_EQ(filter.Resample(first, kept, 0), 0);
    ASSERT_EQ(filter.Resample(second, kept, 0), 0);
    EXPECT_EQ(first.Info().lWidth, 3);  // 24 units at 150 dpi from x 8 units at 300 dpi
    EXPECT_EQ(first.Info().lHeight, 2);
    EXPECT_EQ(FilterBytes(first), FilterBytes(second));
    // Two empty results would also compare equal, so the check above proves something only
    // together with this one.
    EXPECT_FALSE(FilterBytes(first).empty());
    EXPECT_EQ(FilterBytes(kept), all);
}

TEST_F(FilterTest, SRGBConversionOfTheFeederAndWhenItIsLeftOut) {
    Windows(ColourWindow(), ColourWindow());
    CQorTarsinFilter feeder(&settings_);
    auto colour = FilterRaster(1, 1, 3, {100, 150, 200});
    ASSERT_TRUE(feeder.SRGBConversion(*colour, 0, 1, 0, 0));
    EXPECT_EQ(FilterBytes(*colour), (std::vector<BYTE>{106, 157, 201}));

    // Three grey pixels take the same three bytes as the colour pixel above, and the windows still
    // say colour. Only the raster's sample count tells them apart; a step that went by the window
    // would give 106, 157, 201.
    auto grey = FilterRaster(3, 1, 1, {100, 150, 200});
    ASSERT_TRUE(feeder.SRGBConversion(*grey, 0, 1, 0, 0));
    EXPECT_EQ(FilterBytes(*grey), (std::vector<BYTE>{100, 150, 200}));

    Set("CancelSRGB", 1);
    auto cancelled = FilterRaster(1, 1, 3, {100, 150, 200});
    ASSERT_TRUE(feeder.SRGBConversion(*cancelled, 0, 1, 0, 0));
    EXPECT_EQ(FilterBytes(*cancelled), (std::vector<BYTE>{100, 150, 200}));
}

TEST_F(FilterTest, RegistryMatricesFromIdentityToTheExtremes) {
    // With the custom matrix on and no FeederSRGB value written by the test, the result must equal
    // the input: missing coefficients act as the identity matrix.
    Set("CustomSRGB", 1);
    CQorTarsinFilter feeder(&settings_);
    auto identity = FilterRaster(1, 1, 3, {100, 150, 200});
    ASSERT_TRUE(feeder.SRGBConversion(*identity, 0, 1, 0, 0));
    EXPECT_EQ(FilterBytes(*identity), (std::vector<BYTE>{100, 150, 200}));

    // One product of 0x7FFFFFFF and 255 is already far beyond 32 bits, so the sums need a wider
    // type and the results must be clamped, to 255 for red and 0 for green, instead of wrapping.
    // Blue stays 200 because its coefficients keep their defaults.
    Set("FeederSRGB00", 0x7FFFFFFF);
    Set("FeederSRGB01", 0x7FFFFFFF);
    Set("FeederSRGB11", 0x80000000);  // the most negative
    auto extreme = FilterRaster(1, 1, 3, {255, 255, 200});
    ASSERT_TRUE(feeder.SRGBConversion(*extreme, 0, 1, 0, 0));
    EXPECT_EQ(FilterBytes(*extreme), (std::vector<BYTE>{255, 0, 200}));
}

TEST_F(FilterTest, MiddleGammaCurvesOfFeederAndFlatbed) {
    Windows(Window{}, Window{});
    CQorTarsinFilter feeder(&settings_);
    CQorTarsinFlatbedFilter flatbed(&settings_);
    const int inputs[5] = {0, 64, 128, 192, 255};
    // The feeder's grey curve lifts black to 9 while the other two keep it at 0, and all three
    // reach 255 by input 192. The two feeder rows are also the levels that vstool's host-scan test
    // expects in its pages, so a changed curve has to be changed in both places.
    struct {
        CQorTarsinFilter* filter;
        int samples;
        BYTE expected[5];
    } cases[] = {{&feeder, 1, {9, 131, 226, 255, 255}},
                 {&flatbed, 1, {0, 117, 212, 255, 255}},
                 {&feeder, 3, {0, 152, 236, 255, 255}}};
    for (const auto& test : cases) {
        const auto curve = test.filter->BuildCurve(test.samples, 0, 0);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(curve[inputs[i]], test.expected[i])
                << test.filter->IsFlatbed() << " " << test.samples << " " << inputs[i];
    }
}

TEST_F(FilterTest, DropOutInHsvWhitensGreenOrBlue) {
    Windows(ColourWindow(), ColourWindow());
    // Codes 2 and 3 go by hue. (50, 200, 60) has hue 60 x (10 / 150 + 2) = 124, so green drops it
    // and blue keeps it; (50, 60, 200) has hue 236 and goes with blue. (20, 60, 30) has a green
    // hue of 135, but its largest sample, 60, is just too dark. Code 1 makes no white: all three
    // samples become the red value, 90.
    struct {
        BYTE code;
        std::vector<BYTE> in;
        std::vector<BYTE> out;
    } cases[] = {{2, {50, 200, 60}, {255, 255, 255}},
                 {3, {50, 60, 200}, {255, 255, 255}},
                 {2, {20, 60, 30}, {20, 60, 30}},
                 {3, {50, 200, 60}, {50, 200, 60}},
                 {1, {90, 10, 20}, {90, 90, 90}}};
    for (const auto& test : cases) {
        Page(settings_.Page36(CQorScanSettings::PAGE_CURRENT), qorvs_test::Page36(0, test.code));
        CQorTarsinFilter feeder(&settings_);
        auto raster = FilterRaster(1, 1, 3, test.in);
        ASSERT_TRUE(feeder.DropOutColor(*raster, 0, 1, 0, 0));
        EXPECT_EQ(FilterBytes(*raster), test.out) << int(test.code);
    }
}

// Colours through the drop-out, against the HSV rule in single precision: a hue strictly
// inside the band (90-150 degrees green, 210-270 blue), a saturation above 0.3 and a largest
// sample of at least 61 turn a pixel white. Every red and green value with a spread of blue
// values (all 256 of them take half a minute under the sanitizers); lines of 200 pixels, so
// that the line ends of the 64-pixel form are passed too.
TEST_F(FilterTest, DropOutOfWholeRedGreenPlanesFollowsTheHsvRule) {
    Windows(ColourWindow(), ColourWindow());
    // Works the rule out afresh, so that the filter is compared with the definition and not with
    // its own arithmetic. Floats are needed to settle the limits the same way: 30 / 100 in single
    // precision equals 0.3f and is therefore kept.
    auto white = [](int r, int g, int b, float low, float high) {
        const int mx = std::max({r, g, b});
        const int mn = std::min({r, g, b});
        const float range = static_cast<float>(mx - mn);
        // Must come before the hue: a grey pixel has range 0 and would divide by zero below. The
        // test for dark pixels comes first, so the saturation never divides by a zero maximum
        // either.
        if (mx < 61 || range == 0.0f || range / static_cast<float>(mx) <= 0.3f)
            return false;
        // The order of the branches doesn't matter when two samples share the maximum: red and
        // green equal give 60 by either formula, green and blue equal give 180.
        float hue = 0;
        if (mx == r)
            hue = 60.0f * (static_cast<float>(g - b) / range);
        else if (mx == g)
            hue = 60.0f * (static_cast<float>(b - r) / range + 2.0f);
        else
            hue = 60.0f * (static_cast<float>(r - g) / range + 4.0f);
        // Only the red branch can go below zero, when blue exceeds green: (200, 50, 100) gives
        // -20, which becomes 340.
        if (hue < 0)
            hue += 360.0f;
        // Both ends are open. (100, 200, 0) has a hue of exactly 90 and must stay as it is; the
        // sweep below reaches it with b = 0.
        return hue > low && hue < high;
    };
    constexpr LONG kWidth = 200;
    // Rounds up: 65536 / 200 needs 328 lines, which hold 65600 pixels. The 64 left over stay black
    // in both `in` and `expected`, so they also check that the filter leaves them alone. A line is
    // three groups of 64 pixels and 8 more.
    constexpr LONG kHeight = (65536 + kWidth - 1) / kWidth;
    for (BYTE code : {2, 3}) {
        Page(settings_.Page36(CQorScanSettings::PAGE_CURRENT), qorvs_test::Page36(0, code));
        CQorTarsinFilter feeder(&settings_);
        const float low = code == 2 ? 90.0f : 210.0f;
        const float high = code == 2 ? 150.0f : 270.0f;
        for (int b : {0, 1, 30, 60, 61, 62, 91, 127, 128, 169, 200, 254, 255}) {
            std::vector<BYTE> in(std::size_t(kWidth) * kHeight * 3, 0);
            for (int i = 0; i < 65536; ++i) {
                // The pixel number carries the colour: its high byte is red and its low byte
                // green, so pixel 15560 (0x3CC8) is red 60, green 200.
                in[3 * i] = static_cast<BYTE>(i >> 8);
                in[3 * i + 1] = static_cast<BYTE>(i);
                in[3 * i + 2] = static_cast<BYTE>(b);
            }
            std::vector<BYTE> expected = in;
            for (std::size_t i = 0; i < 65536; ++i) {
                if (white(in[3 * i], in[3 * i + 1], b, low, high))
                    expected[3 * i] = expected[3 * i + 1] = expected[3 * i + 2] = 255;
            }
            auto raster = FilterRaster(kWidth, kHeight, 3, in);
            ASSERT_TRUE(feeder.DropOutColor(*raster, 0, 1, 0, 0));
            const std::vector<BYTE> out = FilterBytes(*raster);
            ASSERT_EQ(out.size(), expected.size());
            // Finds the first wrong byte instead of comparing the vectors in an EXPECT, whose
            // message would try to show them. Dividing by 3 gives the pixel, and its input colour
            // is reported.
            const auto differs = std::mismatch(out.begin(), out.end(), expected.begin());
            if (differs.first != out.end()) {
                const std::size_t pixel = static_cast<std::size_t>(differs.first - out.begin()) / 3;
                FAIL() << "code " << int(code) << ": (" << int(in[3 * pixel]) << ", "
                       << int(in[3 * pixel + 1]) << ", " << b << ")";
            }
        }
    }
}

TEST_F(FilterTest, AFlatbedPageCutAtThePlatenIsPaddedBackUnlessSizeDetectionIsOn) {
    Window received;
    received.length = 14400;  // 1800 lines at 150 dpi
    Window adjusted = received;
    adjusted.length = 14032;  // 1754 lines
    Windows(received, adjusted);
    CQorTarsinFlatbedFilter flatbed(&settings_);
    CQorImageRaster flush;
    // The raster goes in empty and comes back with the missing lines alone: 14400 units are 1800
    // lines at 150 dpi, 14032 are 1754, and the difference is 46 lines of zero bytes.
    ASSERT_TRUE(flatbed.ExtendLength(flush, 2, 1, 0, 0));
    EXPECT_EQ(flush.Info().lHeight, 46);
    EXPECT_EQ(flush.Info().lWidth, 1278);
    const std::vector<BYTE> padding = FilterBytes(flush);
    EXPECT_TRUE(std::all_of(padding.begin(), padding.end(), [](BYTE b) { return b == 0; }));

    Page(settings_.Page32(CQorScanSettings::PAGE_RECEIVED),
         qorvs_test::Page32(0, false, 0, true, true));
    CQorImageRaster none;
    // With size detection on, adding nothing still counts as success, so callers can't take true
    // to mean that the raster has lines.
    ASSERT_TRUE(flatbed.ExtendLength(none, 2, 1, 0, 0));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(FilterTest, ReSamplingChoosesTheClassesWithoutGammaAndEdge) {
    Page(settings_.Page30(CQorScanSettings::PAGE_RECEIVED), qorvs_test::Page30(true));
    Page(settings_.Page36(CQorScanSettings::PAGE_CURRENT), qorvs_test::Page36(3, 0));
    // The caller owns the filter that CreateModelFilter returns, so each later reset deletes the
    // one before it.
    std::unique_ptr<CQorFilter> filter(CreateModelFilter(&settings_));
    ASSERT_NE(dynamic_cast<CQorTarsinResamplingFilter*>(filter.get()), nullptr);
    auto raster = FilterRaster(2, 1, 1, {10, 200});
    // Neither CancelGamma nor CancelEdge is set here, and Page36 has the values with which the
    // plain filter's edge step failed for want of the library. The success comes from the class
    // itself.
    EXPECT_TRUE(filter->GRC(*raster, 3, 1, 0, 0));
    EXPECT_TRUE(filter->Edge(*raster, 3, 1, 0, 0));  // no library needed: nothing runs
    EXPECT_EQ(FilterBytes(*raster), (std::vector<BYTE>{10, 200}));

    Page(settings_.Page32(CQorScanSettings::PAGE_RECEIVED), qorvs_test::Page32(0, false, 0, true));
    filter.reset(CreateModelFilter(&settings_));
    EXPECT_NE(dynamic_cast<CQorTarsinFlatbedResamplingFilter*>(filter.get()), nullptr);
    Page(settings_.Page30(CQorScanSettings::PAGE_RECEIVED), qorvs_test::Page30(false));
    filter.reset(CreateModelFilter(&settings_));
    EXPECT_NE(dynamic_cast<CQorTarsinFlatbedFilter*>(filter.get()), nullptr);
    // The cast above would also succeed for a class derived from the flatbed filter, so this one
    // is needed to rule out re-sampling.
    EXPECT_EQ(dynamic_cast<CQorTarsinFlatbedResamplingFilter*>(filter.get()), nullptr);
}

TEST_F(FilterTest, TheFeederCutFailsInsteadOfReadingOutsideTheRaster) {
    Window received;
    received.x = 1200;      // 150 pixels in
    received.width = 2400;  // 300 pixels
    Windows(received, Window{});
    CQorTarsinFilter feeder(&settings_);
    auto full = FilterRaster(1278, 1, 1, std::vector<BYTE>(1278, 1));
    ASSERT_TRUE(feeder.CutOutVertical(*full, 0, 1, 0, 0));
    EXPECT_EQ(full->Info().lWidth, 300);
    // A band narrower than the columns asked for.
    auto narrow = FilterRaster(200, 1, 1, std::vector<BYTE>(200, 1));
    // The cut needs columns 150 to 449, which the 1278-pixel line has and this one of 200 doesn't.
    // The step must fail before it changes anything, so the width is checked afterwards.
    EXPECT_FALSE(feeder.CutOutVertical(*narrow, 0, 1, 0, 0));
    EXPECT_EQ(narrow->Info().lWidth, 200);
}

TEST_F(FilterTest, SizeDetectionWithoutContentAndItsScaling) {
    CQorDetectSize detector;
    detector.Initialize();
    detector.SetResolutions(250, 250);
    detector.Accumulate(0, 0, 0, 0, 500, 40);
    // The results start at 1 so that the zeros checked below must have been written by the call,
    // even though it returns false.
    DWORD ulx = 1;
    DWORD uly = 1;
    DWORD width = 1;
    DWORD length = 1;
    EXPECT_FALSE(detector.GetAutoSizeResult(1200, &ulx, &uly, &width, &length));
    EXPECT_EQ(width, 0u);  // no wrapped width
    EXPECT_EQ(length, 0u);

    detector.Initialize();
    // Initialize clears what was found but not the resolutions, which are not set again: the
    // results need 250 dpi. The box of 250, 10, 125, 25 pixels scales by 1200 / 250 = 4.8, so the
    // multiplication must come first; a factor cut to 4 would give 1000 instead of 1200.
    detector.Accumulate(250, 10, 125, 25, 500, 40);
    ASSERT_TRUE(detector.GetAutoSizeResult(1200, &ulx, &uly, &width, &length));
    EXPECT_EQ(ulx, 1200u);  // 250 x 1200 / 250, not 250 x 4
    EXPECT_EQ(uly, 48u);
    EXPECT_EQ(width, 600u);
    EXPECT_EQ(length, 120u);
}

TEST_F(FilterTest, SizeDetectionConvertsWithTheUnitsDivisorAndTheScannedLength) {
    Window received;
    received.xResolution = 200;
    received.yResolution = 200;
    received.width = 1200;
    received.length = 600;  // what the host asked for; with size detection not the measure
    Window scanned = received;
    scanned.xResolution = 250;
    scanned.yResolution = 250;
    scanned.length = 1200;  // one inch scanned
    Windows(received, scanned);
    Page(settings_.Page32(CQorScanSettings::PAGE_RECEIVED),
         qorvs_test::Page32(0, false, 0, false, true));
    CQorPanFilter filter(&settings_);
    auto band = FilterRaster(250, 10, 1, std::vector<BYTE>(2500, 90), 250);
    ASSERT_TRUE(filter.ResolutionConvert(*band, 0, 1, 0, 0));
    // Stops the test here if there is no converter, as the next checks call through the pointer.
    // They expect lengths taken from the scanned 1200 units; the host's 600 would give 100 and
    // 125.
    ASSERT_NE(filter.Converter(0), nullptr);
    // (1200 units + 2 x margin 0) at 200 and at 250 dpi, from the base resolution 1200.
    EXPECT_EQ(filter.Converter(0)->DestinationLength(), 200);
    EXPECT_EQ(filter.Converter(0)->SourceLength(), 250);
    EXPECT_EQ(band->Info().lWidth, 200);
    EXPECT_EQ(band->Info().lHeight, 8);  // 10 lines of 250 dpi make 8 of 200
}
