// Skevrin.dll and Pivolt.dll: a chart on the feeder's dark backing turned by +3.0° or -5.0°
// comes back straight within 0.1° with its size within 2 pixels, in grey, line-planar colour and
// one bit; the angle's sign is as get_slant documents it and Pivolt's rotation takes that angle
// straight; the sheet moves to the corner in mode 4; rotations land about the centres given; bad
// arguments answer 87; a page straightened in its own buffer comes out as into another. Text
// lines alone, without a backing, give the angle as well.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ImageLibraryFixtures.h"
#include "Pivolt.h"
#include "Skevrin.h"
#include "support/ParameterNames.h"

using namespace tovex::test;

namespace {

// The sheet is centred: (440 - 300) / 2 and (340 - 200) / 2 are both 70. Its centre is therefore
// the page's centre, and the margin leaves room for the corners when it is turned by 5°.
constexpr std::int32_t kChartWidth = 440;
constexpr std::int32_t kChartHeight = 340;
constexpr double kChartSheetLeft = 70, kChartSheetTop = 70, kChartSheetWidth = 300,
                 kChartSheetHeight = 200;
// Grey levels. Ink is darker than the backing, so darkness alone doesn't tell a bar from the
// surroundings of the sheet.
constexpr double kChartBacking = 30, kChartPaper = 235, kChartInk = 20;

// A sheet with a few rules and text-like bars, on the dark backing.
double Chart(double x, double y) {
    if (!InRect(x, y, kChartSheetLeft, kChartSheetTop, kChartSheetWidth, kChartSheetHeight))
        return kChartBacking;
    // From here on the positions are relative to the sheet's corner, so the pattern moves with the
    // sheet constants.
    const double sx = x - kChartSheetLeft;
    const double sy = y - kChartSheetTop;
    if (sy >= 40 && sy < 43 && sx >= 20 && sx < 280)
        return kChartInk;
    // Six bars, 8 rows high and 20 apart, each 15 shorter than the one above, from 240 down to
    // 165. The remainder test leaves a gap of 6 in every 40 columns, like spaces between words.
    for (int line = 0; line < 6; ++line) {
        const double top = 60 + line * 20;
        if (sy >= top && sy < top + 8 && sx >= 20 && sx < 240 - line * 15 && std::fmod(sx, 40) < 34)
            return kChartInk;
    }
    return kChartPaper;
}

// The angle (degrees, counter-clockwise positive) of the sheet's top edge, measured from the
// dark rows above it in two columns.
double TopEdgeAngle(const GreyPage& page, std::int32_t left, std::int32_t right,
                    std::int32_t rows) {
    // Adds up how dark each pixel of the column is, from 0 for paper to 1 for backing, so an edge
    // pixel of 132.5 counts as half a row. This gives the edge's height in fractions of a row.
    // `rows` must end above the first ink, which would count as dark too.
    auto edge = [&](std::int32_t x) {
        double dark = 0;
        for (std::int32_t y = 0; y < rows; ++y)
            dark +=
                std::clamp((kChartPaper - page.At(x, y)) / (kChartPaper - kChartBacking), 0.0, 1.0);
        return dark;
    };
    // At columns 100 and 340 a tilt of 0.1° is about 0.42 rows, which whole rows could not
    // resolve. More dark rows in the right column make the result positive.
    return std::atan2(edge(right) - edge(left), right - left) * 180.0 / std::numbers::pi;
}

// Binds the functions of both libraries. The size, angle and info functions take no page: they
// report on the last rm_slant call, so they have to be read before the next one.
class Deskew : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(skevrin_.Loaded());
        ASSERT_TRUE(pivolt_.Loaded());
        slant_ = skevrin_.Bind<RmSlantFunction>("rm_slant");
        getSlant_ = skevrin_.Bind<GetSlantFunction>("get_slant");
        width_ = skevrin_.Bind<RmsGetSizeFunction>("rms_getwidth");
        height_ = skevrin_.Bind<RmsGetSizeFunction>("rms_getheight");
        mode_ = skevrin_.Bind<RmsModeSetFunction>("rms_modeset");
        info_ = skevrin_.Bind<RmsGetInfoFunction>("rms_getinfo");
        rotate8_ = pivolt_.Bind<FreeRotateFunction>("free_rotate8s");
        rotate1_ = pivolt_.Bind<FreeRotateFunction>("free_rotate1s");
        rotate24_ = pivolt_.Bind<FreeRotateFunction>("free_rotate24s");
    }

    ImageLibrary skevrin_{"Skevrin.dll"};
    ImageLibrary pivolt_{"Pivolt.dll"};
    RmSlantFunction slant_ = nullptr;
    GetSlantFunction getSlant_ = nullptr;
    RmsGetSizeFunction width_ = nullptr;
    RmsGetSizeFunction height_ = nullptr;
    RmsModeSetFunction mode_ = nullptr;
    RmsGetInfoFunction info_ = nullptr;
    FreeRotateFunction rotate8_ = nullptr;
    FreeRotateFunction rotate1_ = nullptr;
    FreeRotateFunction rotate24_ = nullptr;
};

// Runs its tests once for each turn while keeping the bound functions of Deskew.
class DeskewByAngle : public Deskew, public testing::WithParamInterface<double> {};

TEST_P(DeskewByAngle, AGreyChartComesBackStraightWithItsSize) {
    const double turned = GetParam();
    const GreyPage page = RenderTurned(kChartWidth, kChartHeight, Chart, turned);
    GreyPage straight(kChartWidth, kChartHeight);
    ASSERT_EQ(mode_(1), 1);
    ASSERT_EQ(slant_(page.samples.data(), straight.samples.data(), page.sync, kChartWidth,
                     kChartHeight, 8, kSkevrinDefaultDarkLevel),
              0);
    // Straightening reports the angle at which the page was rendered, with the same sign, and not
    // the correction.
    EXPECT_NEAR(getSlant_(), turned, 0.1);
    EXPECT_NEAR(width_(), kChartSheetWidth, 2);
    EXPECT_NEAR(height_(), kChartSheetHeight, 2);
    // Both columns lie within the sheet, which spans 70 to 370, and 100 rows stop short of the
    // first rule at row 110.
    EXPECT_NEAR(TopEdgeAngle(straight, 100, 340, 100), 0.0, 0.1);
    LONG info[6] = {};
    ASSERT_EQ(info_(info), 0);
    EXPECT_EQ(info[0], 0);
    // The angle is in hundredths of a degree here: 3.0° is 300, and the tolerance of 10 is again
    // 0.1°.
    EXPECT_NEAR(info[1], turned * 100, 10);
    EXPECT_EQ(info[5], 1);

    // Pivolt takes get_slant's angle straight as well.
    GreyPage rotated(kChartWidth, kChartHeight);
    // The descriptor has one pointer type for source and destination, so the const has to be cast
    // away. The page is a const object, so the rotation may read it but must not write to it.
    const RotateImageDesc source{const_cast<BYTE*>(page.samples.data()),
                                 page.sync,
                                 kChartWidth,
                                 0,
                                 0,
                                 kChartWidth,
                                 kChartHeight};
    const RotateImageDesc destination{
        rotated.samples.data(), rotated.sync, kChartWidth, 0, 0, kChartWidth, kChartHeight};
    // The same point in source and destination turns the page on the spot, so the sheet stays
    // under the columns measured below.
    const POINT centre{kChartWidth / 2, kChartHeight / 2};
    ASSERT_EQ(rotate8_(&source, &destination, centre, centre, getSlant_()), 0);
    EXPECT_NEAR(TopEdgeAngle(rotated, 100, 340, 100), 0.0, 0.1);
}

TEST_P(DeskewByAngle, LinePlanarColourAndOneBitChartsComeBackStraight) {
    const double turned = GetParam();
    const GreyPage grey = RenderTurned(kChartWidth, kChartHeight, Chart, turned);
    // Line-planar colour: the grey in each of the three planes of a line.
    std::vector<BYTE> planar(static_cast<std::size_t>(grey.sync) * 3 * kChartHeight);
    for (std::int32_t y = 0; y < kChartHeight; ++y)
        for (int plane = 0; plane < 3; ++plane)
            std::copy_n(&grey.samples[static_cast<std::size_t>(y) * grey.sync], grey.sync,
                        &planar[(static_cast<std::size_t>(y) * 3 + plane) * grey.sync]);
    std::vector<BYTE> planarOut(planar.size());
    // The line length passed is that of one plane, not of the three together, though the buffer
    // holds 3 * sync bytes for a line.
    ASSERT_EQ(slant_(planar.data(), planarOut.data(), grey.sync, kChartWidth, kChartHeight,
                     kSkevrinLinePlanar24, 128),
              0);
    EXPECT_NEAR(getSlant_(), turned, 0.1);
    EXPECT_NEAR(width_(), kChartSheetWidth, 2);

    // The one-bit page is made from the same turned grey page, so both formats are measured
    // against the same angle and size.
    const BitPage bits = Binarised(grey);
    BitPage bitsOut(kChartWidth, kChartHeight);
    ASSERT_EQ(mode_(0), 0);
    ASSERT_EQ(slant_(bits.bytes.data(), bitsOut.bytes.data(), bits.sync, kChartWidth, kChartHeight,
                     1, 128),
              0);
    EXPECT_NEAR(getSlant_(), turned, 0.1);
    EXPECT_NEAR(width_(), kChartSheetWidth, 2);
    EXPECT_NEAR(height_(), kChartSheetHeight, 2);
}

INSTANTIATE_TEST_SUITE_P(Turns, DeskewByAngle, testing::Values(3.0, -5.0),
                         [](const testing::TestParamInfo<double>& turn) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, which -5.0 is not. The sign is enough to tell the two
                             // turns apart; another positive or negative turn would get a name
                             // already taken.
                             return ParameterName(turn.param > 0 ? "plus three degrees"
                                                                 : "minus five degrees");
                         });

TEST_F(Deskew, ModeFourMovesTheSheetToTheTopLeftCorner) {
    const GreyPage page = RenderTurned(kChartWidth, kChartHeight, Chart, 3.0);
    GreyPage straight(kChartWidth, kChartHeight);
    // 5 is the 4 of the test's name together with the 1 the other grey tests use.
    ASSERT_EQ(mode_(5), 5);
    // -1 asks for the mode in force, here the 5 just set.
    EXPECT_EQ(mode_(-1), 5);
    ASSERT_EQ(slant_(page.samples.data(), straight.samples.data(), page.sync, kChartWidth,
                     kChartHeight, 8, 128),
              0);
    // The size found, about 300 × 200, is used for the probes below, so they follow a result that
    // is a pixel or two off.
    const LONG w = width_();
    const LONG h = height_();
    // The probes 5 pixels inside the corners hit bare paper: on the sheet the ink starts at column
    // 20 and row 40 and ends before column 280 and row 168. The limits 200 and 60 leave room
    // around paper 235 and backing 30.
    EXPECT_GT(straight.At(5, 5), 200);          // the sheet's margin
    EXPECT_GT(straight.At(w - 5, h - 5), 200);  // its far corner
    EXPECT_LT(straight.At(w + 5, 5), 60);       // the backing beside it
    EXPECT_LT(straight.At(5, h + 5), 60);       // and below it
    EXPECT_LT(straight.At(kChartWidth - 1, kChartHeight - 1), 60);
}

TEST_F(Deskew, APageStraightenedInItsOwnBufferComesOutAsIntoAnother) {
    const GreyPage page = RenderTurned(kChartWidth, kChartHeight, Chart, -5.0);
    GreyPage straight(kChartWidth, kChartHeight);
    ASSERT_EQ(mode_(1), 1);
    ASSERT_EQ(slant_(page.samples.data(), straight.samples.data(), page.sync, kChartWidth,
                     kChartHeight, 8, 128),
              0);
    // A copy, so the first call's source stays unchanged and both calls start from equal pixels in
    // the same mode.
    GreyPage inPlace = page;
    // Source and destination are the same buffer, so pixels written early must not be read again
    // as source for later ones.
    ASSERT_EQ(slant_(inPlace.samples.data(), inPlace.samples.data(), page.sync, kChartWidth,
                     kChartHeight, 8, 128),
              0);
    EXPECT_NEAR(getSlant_(), -5.0, 0.1);
    // Equality to the byte, not within a tolerance: the in-place path may not round or fill
    // differently.
    EXPECT_EQ(inPlace.samples, straight.samples);
}

TEST_F(Deskew, AStraightOrBlankPageIsCopiedWithSlantZero) {
    GreyPage blank(64, 48, 240);
    GreyPage out(64, 48);
    ASSERT_EQ(mode_(1), 1);
    EXPECT_EQ(slant_(blank.samples.data(), out.samples.data(), blank.sync, 64, 48, 8, 128), 0);
    // Exactly 0, without a tolerance: with nothing to measure, no small angle may be made up,
    // since it would blur the copy.
    EXPECT_EQ(getSlant_(), 0.0);
    EXPECT_EQ(out.samples, blank.samples);
    // No sheet is found, so the size reported is that of the whole page.
    EXPECT_EQ(width_(), 64);
    EXPECT_EQ(height_(), 48);
    // In its own buffer the page stays as it is.
    GreyPage inPlace = blank;
    EXPECT_EQ(slant_(inPlace.samples.data(), inPlace.samples.data(), blank.sync, 64, 48, 8, 128),
              0);
    EXPECT_EQ(getSlant_(), 0.0);
    EXPECT_EQ(inPlace.samples, blank.samples);
}

// Arguments for one rm_slant call that must be refused; the title names the failing case in the
// trace.
struct BadSlantCall {
    const char* title;
    LONG sync, width, height, bits;
};

// Each entry breaks one rule and keeps the rest valid. For sixteen bits the line has 128 bytes,
// just enough for 64 samples, so the depth is what gets refused.
const BadSlantCall kBadSlantCalls[] = {
    {"line shorter than the width", 10, 64, 8, 8},
    {"sixteen bits", 128, 64, 8, 16},
    {"no lines", 64, 64, 0, 8},
    {"wider than thirty thousand", 40000, 40000, 1, 8},
    {"planar line shorter than the width", 60, 64, 8, 124},
};

TEST_F(Deskew, BadArgumentsAreRefusedWithEightySeven) {
    // The output is filled with a pattern so that a refused call that still writes can be noticed.
    std::vector<BYTE> in(4096), out(4096, 0x5A);
    for (const BadSlantCall& call : kBadSlantCalls) {
        SCOPED_TRACE(call.title);
        // Clears the 87 left by the round before; otherwise the check of GetLastError would pass
        // without this call setting it.
        SetLastError(0);
        EXPECT_EQ(slant_(in.data(), out.data(), call.sync, call.width, call.height, call.bits, 128),
                  87);
        EXPECT_EQ(GetLastError(), 87u);
        EXPECT_EQ(out[0], 0x5A);
    }
    // The other arguments are valid and fit the 4096 bytes, so the null pointer is the reason for
    // the refusal.
    EXPECT_EQ(slant_(nullptr, out.data(), 64, 64, 8, 8, 128), 87);
    EXPECT_EQ(slant_(in.data(), nullptr, 64, 64, 8, 8, 128), 87);
    EXPECT_EQ(info_(nullptr), 87);
    EXPECT_EQ(mode_(8), 87);
    // -1 is the query, so -2 is the first value below the accepted ones.
    EXPECT_EQ(mode_(-2), 87);
}

TEST_F(Deskew, RotationsTurnClockwiseAboutTheCentresGiven) {
    // One bit: a mark right of the centre goes below it after a clockwise quarter turn.
    BitPage bits(32, 32);
    // The mark is 8 right of the centre (16, 16). Rows grow downwards, so a clockwise quarter turn
    // takes it to (16, 24), 8 below.
    bits.Set(24, 16, true);
    BitPage bitsOut(32, 32);
    const RotateImageDesc in1{bits.bytes.data(), bits.sync, 32, 0, 0, 32, 32};
    const RotateImageDesc out1{bitsOut.bytes.data(), bitsOut.sync, 32, 0, 0, 32, 32};
    ASSERT_EQ(rotate1_(&in1, &out1, POINT{16, 16}, POINT{16, 16}, 90.0), 0);
    // Counts a 3 × 3 neighbourhood, since rounding may shift the mark by a pixel. The total count
    // afterwards shows that nothing was set elsewhere.
    std::int64_t near = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            near += bitsOut.At(16 + dx, 24 + dy);
    EXPECT_GE(near, 1);
    EXPECT_EQ(bitsOut.Count(true), near);

    // Colour: angle 0 with different centres moves the image by the centres' difference.
    std::vector<BYTE> colour(32 * 3 * 32, 0), colourOut(48 * 3 * 48, 0x77);
    // The mark is at column 10, row 9, with three different samples so that a changed sample order
    // would show.
    BYTE* mark = &colour[(9 * 32 + 10) * 3];
    mark[0] = 200, mark[1] = 100, mark[2] = 50;
    const RotateImageDesc in24{colour.data(), 96, 32, 0, 0, 32, 32};
    const RotateImageDesc out24{colourOut.data(), 144, 48, 0, 0, 48, 48};
    ASSERT_EQ(rotate24_(&in24, &out24, POINT{8, 8}, POINT{24, 24}, 0.0), 0);
    // The centres differ by 24 - 8 = 16 both ways, so (10, 9) arrives at (26, 25).
    const BYTE* moved = &colourOut[(25 * 48 + 26) * 3];
    EXPECT_EQ(moved[0], 200);
    EXPECT_EQ(moved[1], 100);
    EXPECT_EQ(moved[2], 50);
    // What comes from outside the source is 0.
    EXPECT_EQ(colourOut[0], 0);

    // Descriptors that disagree with themselves are refused.
    const RotateImageDesc twoWidths{colour.data(), 96, 32, 0, 0, 31, 32};
    EXPECT_EQ(rotate24_(&twoWidths, &out24, POINT{8, 8}, POINT{8, 8}, 1.0), 87);
    // 32 pixels of three bytes need 96 bytes a line, and 90 are given.
    const RotateImageDesc shortLines{colour.data(), 90, 32, 0, 0, 32, 32};
    EXPECT_EQ(rotate24_(&shortLines, &out24, POINT{8, 8}, POINT{8, 8}, 1.0), 87);
    EXPECT_EQ(rotate8_(nullptr, &out24, POINT{8, 8}, POINT{8, 8}, 1.0), 87);
    // Column 80 lies outside the 32-column source, so the centre itself is refused.
    EXPECT_EQ(rotate24_(&in24, &out24, POINT{80, 8}, POINT{8, 8}, 1.0), 87);
}

}  // namespace

namespace {

// Text lines alone, no backing: the angle comes from the lines' profiles.
double TextLines(double x, double y) {
    // Twelve lines, 9 rows high and 22 apart, with the last ending at row 291 of 340. Their right
    // ends cycle through 400, 360 and 320, so there is no straight right margin, and gaps of 7
    // columns in every 37 stand for spaces.
    for (int line = 0; line < 12; ++line) {
        const double top = 40 + line * 22;
        if (y >= top && y < top + 9 && x >= 40 && x < 400 - (line % 3) * 40 &&
            std::fmod(x, 37) < 30)
            return kChartInk;
    }
    return kChartPaper;
}

TEST_F(Deskew, TextLinesAloneGiveTheAngle) {
    for (double turned : {2.0, -4.0}) {
        SCOPED_TRACE(turned);
        const GreyPage page = RenderTurned(kChartWidth, kChartHeight, TextLines, turned, 2);
        GreyPage straight(kChartWidth, kChartHeight);
        ASSERT_EQ(mode_(1), 1);
        ASSERT_EQ(slant_(page.samples.data(), straight.samples.data(), page.sync, kChartWidth,
                         kChartHeight, 8, 128),
                  0);
        EXPECT_NEAR(getSlant_(), turned, 0.1);
        // Without a backing there is no sheet to measure, so the size stays that of the page, even
        // though an angle was found.
        EXPECT_EQ(width_(), kChartWidth);
        EXPECT_EQ(height_(), kChartHeight);
    }
}

}  // namespace
