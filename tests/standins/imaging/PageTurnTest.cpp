// The deskew's turn (PageTurn) against its arithmetic worked pixel by pixel: every destination
// pixel's place is the walk's start plus j steps in 2^-32 pixels, grey and colour blended from
// the four neighbours with weights in 256ths (the last line and column taking their neighbours
// from themselves), one bit from the nearest pixel, places outside the source the incoming
// value; the runs, blocks and edges of the fast path give the same bytes for small and large
// angles (blocks that straddle a change of source line among them), odd sizes, pixel-order and
// line-planar colour (through the AVX2 loops where the processor has them and through the
// portable loops), and keep a one-bit line's padding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "PageTurn.h"

namespace {

using tovex::imaging::PageTurn;
using tovex::imaging::Raster;

constexpr double kUnit = 4294967296.0;

// The place of destination pixel (j, y) in 2^-32 pixels, as the turn's walk gives it.
struct Place {
    std::int64_t x, y;
};

Place PlaceOf(std::int32_t width, std::int32_t height, double degrees, std::int32_t j,
              std::int32_t y) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double cx = width / 2;
    const double cy = height / 2;
    const double dy = y - cy;
    const std::int64_t x0 = std::llround((cx - cx * c + dy * s) * kUnit);
    const std::int64_t y0 = std::llround((cy + cx * s + dy * c) * kUnit);
    return {x0 + j * std::llround(c * kUnit), y0 + j * std::llround(-s * kUnit)};
}

// Sample k (of `step` interleaved) of the blended source at `place`, or `incoming`.
std::uint8_t Blended(const std::uint8_t* plane, std::size_t stride, std::int32_t width,
                     std::int32_t height, std::size_t step, std::size_t k, Place place,
                     std::uint8_t incoming) {
    const std::int64_t lastX = static_cast<std::int64_t>(width - 1) << 32;
    const std::int64_t lastY = static_cast<std::int64_t>(height - 1) << 32;
    if (place.x < 0 || place.y < 0 || place.x > lastX || place.y > lastY)
        return incoming;
    const auto xi = static_cast<std::int32_t>(place.x >> 32);
    const auto yi = static_cast<std::int32_t>(place.y >> 32);
    const std::int32_t x1 = std::min(xi + 1, width - 1);
    const std::int32_t y1 = std::min(yi + 1, height - 1);
    const std::uint32_t fx = static_cast<std::uint32_t>(place.x >> 24) & 0xFF;
    const std::uint32_t fy = static_cast<std::uint32_t>(place.y >> 24) & 0xFF;
    auto at = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        return plane[stride * y + step * x + k];
    };
    const std::uint32_t top = at(xi, yi) * (256 - fx) + at(x1, yi) * fx;
    const std::uint32_t bottom = at(xi, y1) * (256 - fx) + at(x1, y1) * fx;
    return static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
}

std::vector<std::uint8_t> Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

struct TurnCase {
    std::int32_t width, height;
    double degrees;
};

// Long lines at small turns, both ways, cross several source lines and a change of the whole
// place in x or two a line.
const TurnCase kTurnCases[] = {
    {97, 61, 2.0},   {97, 61, -7.3},   {64, 80, 10.0}, {40, 33, 30.0},
    {40, 33, 90.0},  {5, 300, -1.0},   {300, 4, 0.5},  {1, 7, 3.0},
    {1200, 40, 3.4}, {1200, 40, -2.5}, {33, 50, 1.5},  {17, 9, -3.0},
};

TEST(PageTurn, GreyAndColourAreBlendedAsThePixelByPixelArithmeticGives) {
    for (const TurnCase& turn : kTurnCases) {
        for (const bool vectors : {true, false}) {
            SCOPED_TRACE(testing::Message() << turn.width << " x " << turn.height << " by "
                                            << turn.degrees << (vectors ? "" : ", portable loops"));
            const std::int32_t w = turn.width;
            const std::int32_t h = turn.height;
            // Grey, lines longer than the width.
            const std::int32_t sync = w + 3;
            const std::vector<std::uint8_t> grey = Noise(static_cast<std::size_t>(sync) * h, 1);
            Raster source{const_cast<std::uint8_t*>(grey.data()), sync, w, h, 8, false};
            const PageTurn greyTurn(source, turn.degrees, 17, vectors);
            std::vector<std::uint8_t> line(static_cast<std::size_t>(sync));
            // Pixel-order colour.
            const std::int32_t colourSync = 3 * w + 1;
            const std::vector<std::uint8_t> colour =
                Noise(static_cast<std::size_t>(colourSync) * h, 2);
            const Raster colourSource{
                const_cast<std::uint8_t*>(colour.data()), colourSync, w, h, 24, false};
            const PageTurn colourTurn(colourSource, turn.degrees, 200, vectors);
            std::vector<std::uint8_t> colourLine(static_cast<std::size_t>(colourSync));
            // Line-planar colour: three planes of `sync` bytes a line.
            const std::vector<std::uint8_t> planar =
                Noise(static_cast<std::size_t>(sync) * 3 * h, 3);
            const Raster planarSource{
                const_cast<std::uint8_t*>(planar.data()), sync, w, h, 24, true};
            const PageTurn planarTurn(planarSource, turn.degrees, 0, vectors);
            std::vector<std::uint8_t> planarLine(static_cast<std::size_t>(sync) * 3);
            int wrong = 0;
            for (std::int32_t y = 0; y < h; ++y) {
                greyTurn.Line(y, line.data(), sync);
                colourTurn.Line(y, colourLine.data(), colourSync);
                planarTurn.Line(y, planarLine.data(), sync);
                for (std::int32_t j = 0; j < w; ++j) {
                    const Place place = PlaceOf(w, h, turn.degrees, j, y);
                    wrong += line[j] != Blended(grey.data(), sync, w, h, 1, 0, place, 17);
                    for (std::size_t k = 0; k < 3; ++k) {
                        wrong += colourLine[3 * j + k] !=
                                 Blended(colour.data(), colourSync, w, h, 3, k, place, 200);
                        wrong += planarLine[k * sync + j] !=
                                 Blended(planar.data() + k * sync,
                                         3 * static_cast<std::size_t>(sync), w, h, 1, 0, place, 0);
                    }
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(PageTurn, OneBitTakesTheNearestPixelAndKeepsTheLinesPadding) {
    for (const TurnCase& turn : kTurnCases) {
        SCOPED_TRACE(testing::Message()
                     << turn.width << " x " << turn.height << " by " << turn.degrees);
        const std::int32_t w = turn.width;
        const std::int32_t h = turn.height;
        const std::int32_t sync = (w + 31) / 32 * 4;
        const std::vector<std::uint8_t> bits = Noise(static_cast<std::size_t>(sync) * h, 4);
        const Raster source{const_cast<std::uint8_t*>(bits.data()), sync, w, h, 1, false};
        const PageTurn bitTurn(source, turn.degrees, 1);
        auto bit = [](const std::uint8_t* line, std::int64_t x) {
            return (line[x >> 3] >> (7 - (x & 7))) & 1;
        };
        int wrong = 0;
        for (std::int32_t y = 0; y < h; ++y) {
            std::vector<std::uint8_t> line(static_cast<std::size_t>(sync), 0xA5);
            bitTurn.Line(y, line.data(), sync);
            for (std::int32_t j = 0; j < w; ++j) {
                const Place place = PlaceOf(w, h, turn.degrees, j, y);
                const std::int64_t x = (place.x + (std::int64_t{1} << 31)) >> 32;
                const std::int64_t yy = (place.y + (std::int64_t{1} << 31)) >> 32;
                const int expected = x >= 0 && yy >= 0 && x < w && yy < h
                                         ? bit(bits.data() + static_cast<std::size_t>(sync) * yy, x)
                                         : 1;
                wrong += bit(line.data(), j) != expected;
            }
            // The padding bits of the last byte are left as they were, and the bytes after it.
            for (std::int32_t j = w; j < (w + 7) / 8 * 8; ++j)
                wrong += bit(line.data(), j) != ((0xA5 >> (7 - j % 8)) & 1);
            for (std::int32_t b = (w + 7) / 8; b < sync; ++b)
                wrong += line[b] != 0xA5;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PageTurn, AQuarterTurnMovesAMarkClockwiseAndBringsInTheIncomingValue) {
    // 9 x 9 grey, the middle at (4, 4): a mark two pixels right of it lands two pixels below.
    std::vector<std::uint8_t> grey(81, 10);
    grey[4 * 9 + 6] = 250;
    const Raster source{grey.data(), 9, 9, 9, 8, false};
    const PageTurn turn(source, 90.0, 99);
    std::vector<std::uint8_t> out(81);
    for (std::int32_t y = 0; y < 9; ++y)
        turn.Line(y, out.data() + 9 * y, 9);
    EXPECT_EQ(out[6 * 9 + 4], 250);
    EXPECT_EQ(out[4 * 9 + 6], 10);
    // A small turn of a wide page brings the incoming value in at a corner.
    std::vector<std::uint8_t> wide(400 * 20, 10);
    const Raster wideSource{wide.data(), 400, 400, 20, 8, false};
    const PageTurn small(wideSource, 5.0, 99);
    std::vector<std::uint8_t> line(400);
    small.Line(0, line.data(), 400);
    EXPECT_EQ(line[0], 99);
    EXPECT_EQ(line[200], 10);
}

}  // namespace
