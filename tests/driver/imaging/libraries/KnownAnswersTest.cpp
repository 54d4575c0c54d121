// The driver's wrappers over the real image libraries, installed by name into the maker's shared
// folder, with known answers on small generated pages: through CBinalise a sample equal to the
// slice level gives 1 and the chain's inversion makes ink 1, and error diffusion of a flat 25 %
// grey gives 25 ± 1 % black; through CRemSlant a chart turned by +3.0° or -5.0° comes back
// straight within 0.1° with its sheet's size within 2 pixels; through CDeleteHole 6 mm holes
// 12 mm from the edge vanish while a 6 mm dot mid-page stays; through the JPEG coder objects a
// round trip keeps the page above 35 dB and its 300 × 300 density; through COcrDirection text
// turned by 0, 90, 180 or 270 degrees is recognised as such; through the page filter's size
// detection a sheet on the backing is cut to the sheet, whatever the columns past the scanned
// width hold.
#include <gtest/gtest.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

#include "ImageLibraryFixtures.h"
#include "MakerDriverTestSupport.h"
#include "MakerInstallation.h"
#include "RasterPix.h"
#include "buffers/ByteHelpers.h"
#include "image/CImageInfo.h"
#include "imaging/jpeg/CJpgDCFilter.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/wrappers/others/CDeleteHole.h"
#include "imaging/wrappers/others/COcrDirection.h"
#include "imaging/wrappers/others/CRemSlant.h"
#include "imaging/wrappers/qorip/CBinalise.h"
#include "support/ParameterNames.h"

using tovex::imaging::PixHolder;
using tovex::test::GreyPage;
using tovex::test::InDisc;
using tovex::test::InRect;
using tovex::test::RenderTurned;

namespace {

// The libraries the wrappers below load, each under its own file name.
const char* const kKnownAnswerLibraries[] = {"qorip.dll", "QorJpgDC.dll", "Skevrin.dll",
                                             "Vantrel.dll", "Orvand.dll"};

class LibraryKnownAnswers : public MakerMachine {
protected:
    void SetUp() override {
        MakerMachine::SetUp();
        for (const char* library : kKnownAnswerLibraries) {
            InstallShared(library, library);
        }
    }
};

// A caller's grey page described (not owned) by an image record of the class library.
std::unique_ptr<CImageInfo> DescribeGrey(GreyPage& page, LONG dpi) {
    auto image =
        std::make_unique<CImageInfo>(page.width, page.sync, page.height, 8, 1, PIXEL_ORDER,
                                     page.samples.data(), static_cast<LONG>(page.samples.size()));
    image->SetResolution(dpi, dpi);
    return image;
}

TEST_F(LibraryKnownAnswers, ASampleBelowTheSliceLevelGivesOneSoThatInkIsOne) {
    CBinalise wrapper(0, 128, -1);
    const LONG slice = wrapper.Record().lSliceLevel;
    ASSERT_GT(slice, 0);
    ASSERT_LE(slice, 255);
    // Four bands of 16 pixels: the slice level, one below it, ink (0) and paper (255).
    const BYTE bands[] = {static_cast<BYTE>(slice), static_cast<BYTE>(slice - 1), 0, 255};
    CImageInfo source(64, 4, 8, 1, PIXEL_ORDER);
    CImageInfo destination(64, 4, 1, 1, PIXEL_ORDER);
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 64; ++x) {
            source.SetByte(x, y, bands[x / 16]);
        }
    }
    ASSERT_EQ(wrapper.IpFunc(destination, source), 0);
    // Ink (below the slice level) is 1, as the binarise step marks the result negative.
    const bool binarised[] = {false, true, true, false};
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 64; ++x) {
            ASSERT_EQ(destination.GetBit(x, y) != FALSE, binarised[x / 16]) << x << "," << y;
        }
    }
}

TEST_F(LibraryKnownAnswers, ErrorDiffusionOfAFlatQuarterGreyGivesAQuarterBlack) {
    CBinalise wrapper(1, 128, -1);
    constexpr LONG kSide = 200;
    CImageInfo source(kSide, kSide, 8, 1, PIXEL_ORDER);
    CImageInfo destination(kSide, kSide, 1, 1, PIXEL_ORDER);
    // 25 % black: three quarters of the way to white.
    std::fill_n(source.GetPtr(), static_cast<size_t>(source.LineSync()) * kSide, BYTE{191});
    ASSERT_EQ(wrapper.IpFunc(destination, source), 0);
    long black = 0;
    for (LONG y = 0; y < kSide; ++y) {
        for (LONG x = 0; x < kSide; ++x) {
            black += destination.GetBit(x, y) != FALSE ? 1 : 0;
        }
    }
    EXPECT_NEAR(static_cast<double>(black) / (kSide * kSide), 0.25, 0.01);
}

// A sheet with a rule and text-like bars on the feeder's dark backing.
constexpr LONG kChartWidth = 440, kChartHeight = 340;
constexpr double kSheetLeft = 70, kSheetTop = 70, kSheetWidth = 300, kSheetHeight = 200;
constexpr double kBacking = 30, kPaper = 235, kInk = 20;

double DeskewChart(double x, double y) {
    if (!InRect(x, y, kSheetLeft, kSheetTop, kSheetWidth, kSheetHeight)) {
        return kBacking;
    }
    const double sx = x - kSheetLeft;
    const double sy = y - kSheetTop;
    if (sy >= 40 && sy < 43 && sx >= 20 && sx < 280) {
        return kInk;
    }
    for (int line = 0; line < 6; ++line) {
        const double top = 60 + line * 20;
        if (sy >= top && sy < top + 8 && sx >= 20 && sx < 240 - line * 15 &&
            std::fmod(sx, 40) < 34) {
            return kInk;
        }
    }
    return kPaper;
}

// The angle (degrees, counter-clockwise positive) of the sheet's top edge: the dark share of the
// rows above it in two columns.
double TopEdgeAngle(const CImageInfo& page, LONG left, LONG right, LONG rows) {
    auto edge = [&](LONG x) {
        double dark = 0;
        for (LONG y = 0; y < rows; ++y) {
            dark += std::clamp((kPaper - page.GetByte(x, y)) / (kPaper - kBacking), 0.0, 1.0);
        }
        return dark;
    };
    return std::atan2(edge(right) - edge(left), right - left) * 180.0 / std::numbers::pi;
}

class ChartTurn : public LibraryKnownAnswers, public testing::WithParamInterface<double> {};

TEST_P(ChartTurn, ComesBackStraightWithItsSheetsSize) {
    const double turned = GetParam();
    GreyPage page = RenderTurned(kChartWidth, kChartHeight, DeskewChart, turned);
    const auto source = DescribeGrey(page, 100);
    CImageInfo straight(kChartWidth, kChartHeight, 8, 1, PIXEL_ORDER);
    CRemSlant wrapper;
    EXPECT_EQ(wrapper.SetSlantMode(*source, false), 1);
    ASSERT_EQ(wrapper.IpFunc(straight, *source), 0);
    EXPECT_NEAR(wrapper.GetSlant(), turned, 0.1);
    EXPECT_NEAR(wrapper.GetWidth(), kSheetWidth, 2);
    EXPECT_NEAR(wrapper.GetHeight(), kSheetHeight, 2);
    EXPECT_NEAR(TopEdgeAngle(straight, 100, 340, 100), 0.0, 0.1);
    EXPECT_EQ(wrapper.m_Information[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Turns, ChartTurn, testing::Values(3.0, -5.0),
                         [](const testing::TestParamInfo<double>& turn) {
                             return tovex::test::ParameterName(turn.param > 0 ? "plus three"
                                                                              : "minus five");
                         });

// A sheet of 120 × 100 mm: two 6 mm punch holes 12 mm from the left edge, a 6 mm dot in the
// middle and a rule of text.
constexpr double kHolePaper = 230, kHoleDark = 15;
struct HoleMark {
    double x, y;  // middle, in millimetres
};
const HoleMark kPunchHoles[] = {{12, 30}, {12, 70}};
const HoleMark kMiddleDot = {60, 50};

double HoleSheet(double xMm, double yMm) {
    for (const HoleMark& hole : kPunchHoles) {
        if (InDisc(xMm, yMm, hole.x, hole.y, 3.0)) {
            return kHoleDark;
        }
    }
    if (InDisc(xMm, yMm, kMiddleDot.x, kMiddleDot.y, 3.0) ||
        (yMm > 80 && yMm < 82 && xMm > 30 && xMm < 90)) {
        return kHoleDark;
    }
    return kHolePaper;
}

GreyPage HoleSheetAt(LONG dpi) {
    const double perPixel = 25.4 / dpi;
    return RenderTurned(
        static_cast<LONG>(120 / perPixel), static_cast<LONG>(100 / perPixel),
        [&](double x, double y) { return HoleSheet(x * perPixel, y * perPixel); }, 0.0, 1);
}

// The darkest sample within 3 mm of a mark's middle.
int DarkestAround(const GreyPage& page, const HoleMark& mark, LONG dpi) {
    auto pixel = [&](double mm) { return static_cast<LONG>(mm * dpi / 25.4); };
    int darkest = 255;
    for (LONG y = pixel(mark.y - 3); y <= pixel(mark.y + 3); ++y) {
        for (LONG x = pixel(mark.x - 3); x <= pixel(mark.x + 3); ++x) {
            darkest = std::min<int>(darkest, page.At(x, y));
        }
    }
    return darkest;
}

void ExpectHolesGoneAndDotKept(const GreyPage& page, LONG dpi) {
    for (const HoleMark& hole : kPunchHoles) {
        EXPECT_NEAR(DarkestAround(page, hole, dpi), kHolePaper, 3) << hole.y;
    }
    EXPECT_LT(DarkestAround(page, kMiddleDot, dpi), 50);
}

TEST_F(LibraryKnownAnswers, PunchHolesOfThePageAloneVanishAndTheMiddleDotStays) {
    GreyPage page = HoleSheetAt(100);
    const auto image = DescribeGrey(page, 100);
    CDeleteHole wrapper;
    ASSERT_EQ(wrapper.IpFunc(*image, 0), 0);
    ExpectHolesGoneAndDotKept(page, 100);
}

TEST_F(LibraryKnownAnswers, PunchHolesFoundOnAOneBitReferenceVanishFromThePage) {
    GreyPage page = HoleSheetAt(200);
    const auto image = DescribeGrey(page, 200);
    // The reference the scan side prepares: one bit at 100 dpi, ink 1.
    const tovex::test::BitPage bits = tovex::test::Binarised(HoleSheetAt(100));
    std::vector<BYTE> referenceBytes = bits.bytes;
    CImageInfo reference(bits.width, bits.sync, bits.height, 1, 1, PIXEL_ORDER,
                         referenceBytes.data(), static_cast<LONG>(referenceBytes.size()));
    reference.SetResolution(100, 100);
    CDeleteHole wrapper;
    ASSERT_EQ(wrapper.IpFunc(*image, reference), 0);
    ExpectHolesGoneAndDotKept(page, 200);
}

// A grey page of 44 scanned columns raised to 48 by white columns, as the page filter makes the
// image of a line width that is no multiple of four: the sheet (white, 24 columns) at the left
// on the backing. The cut is the sheet: the raised columns are no paper.
TEST_F(LibraryKnownAnswers, TheSizeDetectionCutsTheSheetAndNotTheRaisedColumns) {
    constexpr LONG kScanned = 44;
    constexpr LONG kSheet = 24;
    constexpr BYTE kBackingGrey = 9;
    auto* page = new CImageInfo(48, 20, 8, 1, LINE_ORDER);
    for (LONG y = 0; y < page->Height(); ++y) {
        for (LONG x = 0; x < page->Width(); ++x) {
            page->SetByte(x, y, x < kSheet || x >= kScanned ? 255 : kBackingGrey);
        }
    }
    page->SetResolution(100, 100);
    ForwardTagsC block;
    block.m_Param.ScannerState = 1u << 3;  // size detection
    block.m_Param.TrueWidth = kScanned;
    TestMakerDriver driver{TestModel()};
    const std::unique_ptr<CImageInfo> cut(driver.FLTAutoSize(page, block, 0x7));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->Width(), kSheet);
    EXPECT_EQ(cut->Height(), 20);
    EXPECT_EQ(block.m_Param.AddScaleWidth, kSheet);
    for (LONG y = 0; y < cut->Height(); ++y) {
        EXPECT_EQ(cut->GetPtr()[y * cut->Sync() + kSheet - 1], 255) << y;
    }
}

// The bytes of the coder objects' output buffer.
std::vector<BYTE> OutputBytes(CJpgDCFilter& coder) {
    std::vector<BYTE> bytes(coder.m_Output.GetSize());
    coder.m_Output.SetPointer(0, nullptr, FILE_BEGIN);
    coder.m_Output.Read(bytes.data(), static_cast<DWORD>(bytes.size()));
    return bytes;
}

TEST_F(LibraryKnownAnswers, AJpegRoundTripKeepsThePageAboveThirtyFiveDecibelsAndItsDensity) {
    // Any small JPEG stream starts the coder; at its image the encoder names its own page.
    PixHolder seedPix(pixCreate(8, 8, 8));
    ASSERT_TRUE(seedPix);
    l_uint8* seedData = nullptr;
    size_t seedSize = 0;
    ASSERT_EQ(pixWriteMemJpeg(&seedData, &seedSize, seedPix.get(), 75, 0), 0);
    const std::vector<BYTE> seed(seedData, seedData + seedSize);
    lept_free(seedData);

    constexpr LONG kWidth = 96, kHeight = 64;
    CJpgDCEncoder encoder(kWidth, kHeight, 8, 3);
    CImageInfo& page = encoder.m_Image;
    page.SetResolution(300, 300);
    for (LONG y = 0; y < kHeight; ++y) {
        BYTE* line = page.GetPtr() + static_cast<size_t>(y) * page.Sync();
        for (LONG x = 0; x < kWidth; ++x) {
            line[x * 3] = static_cast<BYTE>(40 + x * 2);
            line[x * 3 + 1] = static_cast<BYTE>(30 + y * 3);
            line[x * 3 + 2] = static_cast<BYTE>(128 + 60 * std::sin((x + y) / 12.0));
        }
    }
    ASSERT_EQ(encoder.Feed(seed.data(), static_cast<LONG>(seed.size())), 0);
    const std::vector<BYTE> jpeg = OutputBytes(encoder);
    ASSERT_GT(jpeg.size(), 100u);

    CJpgDCDecoder decoder;
    ASSERT_EQ(decoder.Feed(jpeg.data(), static_cast<LONG>(jpeg.size())), 0);
    const std::unique_ptr<CImageInfo> decoded(decoder.TakeImage());
    ASSERT_NE(decoded, nullptr);
    ASSERT_EQ(decoded->Width(), kWidth);
    ASSERT_EQ(decoded->Height(), kHeight);
    ASSERT_EQ(decoded->BitsPerPixel(), 24);
    EXPECT_EQ(decoded->XResolution(), 300);
    EXPECT_EQ(decoded->YResolution(), 300);
    double squares = 0;
    for (LONG y = 0; y < kHeight; ++y) {
        const BYTE* before = page.GetPtr() + static_cast<size_t>(y) * page.Sync();
        const BYTE* after = decoded->GetPtr() + static_cast<size_t>(y) * decoded->Sync();
        for (LONG i = 0; i < kWidth * 3; ++i) {
            squares += (before[i] - after[i]) * (before[i] - after[i]);
        }
    }
    const double meanSquare = squares / (kWidth * kHeight * 3);
    EXPECT_GT(10 * std::log10(255.0 * 255.0 / std::max(meanSquare, 1e-9)), 35.0);
}

// A one-bit page of text at 300 dpi (ink 1) in Leptonica's own bitmap font: sixteen lines.
const char* const kTextLines[] = {
    "The quick brown fox jumps over the lazy dog while people",
    "read letters typed by hand: quality, playful, height, dip.",
    "Paper jams happen when the feeder grabs two sheets together,",
    "yet the scanner keeps going; pages by the dozen pile up quickly.",
    "Typography gives us glyphs with ascenders and descenders: bdfhk",
    "and gjpqy. Left alone, a long paragraph shows which way is up.",
    "Judge the deskew by eye, then apply the right angle quickly.",
    "Everybody enjoys happy days, though the weekly log grows longer.",
};

PixHolder TextPage() {
    constexpr int kLines = 16;
    constexpr int kLineStep = 46;
    PixHolder page(pixCreate(1150, 60 + kLines * kLineStep, 1));
    L_BMF* font = bmfCreate(nullptr, 10);
    EXPECT_NE(font, nullptr);
    for (int line = 0; line < kLines; ++line) {
        l_int32 width = 0, overflow = 0;
        pixSetTextline(page.get(), font, kTextLines[line % std::size(kTextLines)], 1, 30,
                       40 + line * kLineStep, &width, &overflow);
    }
    bmfDestroy(&font);
    return page;
}

struct TextTurn {
    const char* title;
    int clockwiseQuarters;  // how the page was turned
    LONG expected;          // the clockwise turn that sets it upright
};

const TextTurn kTextTurns[] = {
    {"upright", 0, 0},
    {"a quarter clockwise", 1, 270},
    {"upside down", 2, 180},
    {"a quarter counter-clockwise", 3, 90},
};

void PrintTo(const TextTurn& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class TextDirection : public LibraryKnownAnswers, public testing::WithParamInterface<TextTurn> {};

TEST_P(TextDirection, IsRecognisedAsTurned) {
    PixHolder turned(pixRotateOrth(TextPage().get(), GetParam().clockwiseQuarters));
    ASSERT_TRUE(turned);
    // Leptonica's words hold their leftmost pixel in the most significant bit: bytes in order.
    const LONG sync = pixGetWpl(turned.get()) * 4;
    const LONG height = pixGetHeight(turned.get());
    std::vector<BYTE> bytes(static_cast<size_t>(sync) * height);
    const l_uint32* words = pixGetData(turned.get());
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<BYTE>(words[i / 4] >> (24 - 8 * (i % 4)));
    }
    CImageInfo page(pixGetWidth(turned.get()), sync, height, 1, 1, PIXEL_ORDER, bytes.data(),
                    static_cast<LONG>(bytes.size()));
    page.SetResolution(300, 300);
    COcrDirection wrapper;
    LONG direction = -1;
    EXPECT_EQ(wrapper.Recognize(page.GetInfo(), &direction), 0);
    EXPECT_EQ(direction, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Turns, TextDirection, testing::ValuesIn(kTextTurns),
                         tovex::test::TitleName());

}  // namespace
