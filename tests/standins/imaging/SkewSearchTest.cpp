// The deskew's angle search (SkewSearch) against Leptonica's pixFindSkewSweepAndSearchScore on
// the same one-bit images: text lines turned by several angles either way, a page with no lines,
// odd sizes, the sweep on the search image itself and on it reduced by two, through the AVX2
// loops where the processor has them and through the portable loops; the angle and the
// confidence are the same floats, and so are the reduction's pixels.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "SkewSearch.h"

namespace {

using tovex::imaging::BitRows;

struct PixRelease {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixOwner = std::unique_ptr<Pix, PixRelease>;

void Set(BitRows& image, std::int32_t x, std::int32_t y) {
    if (x >= 0 && y >= 0 && x < image.width && y < image.height)
        image.Line(y)[x >> 5] |= 0x80000000u >> (x & 31);
}

// Lines of "words" (dark runs with gaps) turned by `degrees` about the top-left corner, with
// a few specks; or specks alone when `lines` is false.
BitRows Page(std::int32_t width, std::int32_t height, double degrees, bool lines, unsigned seed) {
    BitRows image;
    image.Reset(width, height);
    std::mt19937 random(seed);
    const double slope = std::tan(degrees * std::numbers::pi / 180.0);
    if (lines) {
        for (std::int32_t base = height / 8; base < height - height / 8; base += 14) {
            std::int32_t x = width / 10;
            while (x < width - width / 10) {
                const std::int32_t word = 8 + static_cast<std::int32_t>(random() % 30);
                for (std::int32_t dx = 0; dx < word; ++dx)
                    for (std::int32_t dy = 0; dy < 6; ++dy)
                        Set(image, x + dx,
                            base + dy + static_cast<std::int32_t>(std::lround((x + dx) * slope)));
                x += word + 4 + static_cast<std::int32_t>(random() % 6);
            }
        }
    }
    for (int speck = 0; speck < width * height / 500; ++speck)
        Set(image, static_cast<std::int32_t>(random() % width),
            static_cast<std::int32_t>(random() % height));
    return image;
}

PixOwner PixOf(const BitRows& image) {
    PixOwner pix(pixCreate(image.width, image.height, 1));
    const auto wpl = static_cast<std::size_t>(pixGetWpl(pix.get()));
    for (std::int32_t y = 0; y < image.height; ++y)
        std::copy(image.Line(y), image.Line(y) + image.wordsPerLine,
                  pixGetData(pix.get()) + wpl * y);
    return pix;
}

struct Case {
    std::int32_t width, height;
    double degrees;
    bool lines;
    int sweepReduction;
};

const Case kCases[] = {
    {400, 300, 3.0, true, 1},   {400, 300, -5.0, true, 1}, {333, 217, 0.7, true, 1},
    {333, 217, -1.3, true, 2},  {641, 473, 2.0, true, 2},  {641, 473, -7.5, true, 2},
    {500, 400, 0.0, true, 2},   {400, 300, 9.8, true, 1},  {300, 200, 0.0, false, 1},
    {1240, 877, -2.0, true, 2},
};

TEST(SkewSearch, AnglesAndConfidencesAreLeptonicasToTheBit) {
    setMsgSeverity(L_SEVERITY_NONE);
    unsigned seed = 3;
    int compared = 0;
    for (const Case& test : kCases) {
        SCOPED_TRACE(testing::Message() << test.width << " x " << test.height << " at "
                                        << test.degrees << (test.lines ? "" : " specks only")
                                        << ", sweep reduced by " << test.sweepReduction);
        const BitRows image = Page(test.width, test.height, test.degrees, test.lines, seed++);
        const PixOwner pix = PixOf(image);
        float angle = -99, confidence = -99, end = 0;
        const int failed = pixFindSkewSweepAndSearchScore(
            pix.get(), &angle, &confidence, &end, test.sweepReduction, 1, 0.0f, 10.0f, 1.0f, 0.01f);
        BitRows reduced;
        if (test.sweepReduction == 2) {
            ASSERT_TRUE(tovex::imaging::ReduceByTwo(image, &reduced));
            const PixOwner theirs(pixReduceRankBinaryCascade(pix.get(), 1, 0, 0, 0));
            const PixOwner ours = PixOf(reduced);
            l_int32 same = 0;
            ASSERT_EQ(pixEqual(theirs.get(), ours.get(), &same), 0);
            EXPECT_TRUE(same);
        }
        for (const bool vectors : {true, false}) {
            SCOPED_TRACE(vectors ? "AVX2 loops where the processor has them" : "portable loops");
            const auto found = tovex::imaging::FindSkewAngle(
                image, test.sweepReduction == 2 ? reduced : image, 10.0f, 1.0f, 0.01f, vectors);
            ASSERT_EQ(found.has_value(), failed == 0);
            if (!found)
                continue;
            if (vectors)
                ++compared;
            EXPECT_EQ(found->angle, angle);
            EXPECT_EQ(found->confidence, confidence);
            if (test.lines && std::fabs(test.degrees) < 9)
                EXPECT_GT(found->confidence, 2.0f);  // the lines are found, not just matched
        }
    }
    EXPECT_GE(compared, 9);
}

TEST(SkewSearch, AnEmptyImageOrOneLineToReduceHasNoAngle) {
    BitRows empty;
    empty.Reset(64, 40);
    EXPECT_FALSE(tovex::imaging::FindSkewAngle(empty, empty, 10.0f, 1.0f, 0.01f).has_value());
    BitRows line;
    line.Reset(64, 1);
    line.Line(0)[0] = 1;
    BitRows reduced;
    EXPECT_FALSE(tovex::imaging::ReduceByTwo(line, &reduced));
}

}  // namespace
