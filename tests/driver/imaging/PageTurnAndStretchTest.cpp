// The page turns and the stretch: every quarter and half turn of one-bit, grey and both colour
// layouts against the turn's definition pixel by pixel (odd sizes, so that one-bit padding and
// short groups of lines show); the angles and formats the turn refuses; the quarter-turn step by
// side and state; the stretch's distribution of counts, its box averages and repetitions, and
// what it leaves alone, refuses and deletes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DriverLogCapture.h"
#include "IsisErrorCodes.h"
#include "support/TemporaryMachine.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/ImageRotation.h"
#include "imaging/steps/PageStretch.h"
#include "support/LiveCount.h"
#include "support/ParameterNames.h"

namespace {

using tovex::test::LiveCount;

// A page whose deletion the test sees.
struct CountedPage : CImageInfo, LiveCount<CountedPage> {
    CountedPage(LONG width, LONG height, LONG bits, LONG samples, LONG order)
        : CImageInfo(width, height, bits, samples, order) {}
};

// Sample k of pixel (x, y), whatever the layout.
unsigned SampleAt(const CImageInfo& image, LONG x, LONG y, LONG k) {
    if (image.Bps() == 1) {
        return image.GetBit(x, y) ? 1u : 0u;
    }
    const BYTE* buffer = image.GetPtr();
    if (image.Spp() == 3 && image.RGBOrder() == LINE_ORDER) {
        return buffer[(static_cast<std::size_t>(y) * 3 + k) * image.Sync() + x];
    }
    return buffer[static_cast<std::size_t>(y) * image.Sync() + x * image.Spp() + k];
}

void FillRandomly(CImageInfo& image, unsigned seed) {
    std::mt19937 random(seed);
    for (LONG index = 0; index < image.GetSize(); ++index) {
        image.GetPtr()[index] = static_cast<BYTE>(random());
    }
}

struct TurnCase {
    const char* title;
    LONG bits;
    LONG samples;
    LONG order;
    LONG angle;
    // Larger pages cross the turns' blocks, their strips of lines and their eight-byte words.
    LONG width = 29;
    LONG height = 19;
};
void PrintTo(const TurnCase& turn, std::ostream* stream) {
    tovex::test::PrintTitle(turn, stream);
}

class PageTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(PageTurns, EveryPixelLandsWhereTheTurnPutsIt) {
    const TurnCase& turn = GetParam();
    const LONG width = turn.width;
    const LONG height = turn.height;
    CImageInfo source(width, height, turn.bits, turn.samples, turn.order);
    FillRandomly(source, 7);
    CImageInfo original(source.GetInfo()->lWidth, source.Sync(), height, turn.bits, turn.samples,
                        turn.order);
    std::memcpy(original.GetPtr(), source.GetPtr(), static_cast<std::size_t>(source.GetSize()));

    const LONG normal = (turn.angle % 360 + 360) % 360;
    const bool quarter = normal != 180;
    const LONG lines = quarter ? (turn.bits == 1 ? (width + 7) / 8 * 8 : width) : height;
    CImageInfo turned(quarter ? height : width, lines, turn.bits, turn.samples, turn.order);
    RotateImage(turned, source, turn.angle);
    ASSERT_EQ(turned.Height(), quarter ? width : height);

    for (LONG y = 0; y < turned.Height(); ++y) {
        for (LONG x = 0; x < turned.Width(); ++x) {
            LONG fromX = width - 1 - x;  // half turn
            LONG fromY = height - 1 - y;
            if (normal == 90) {
                fromX = y;
                fromY = height - 1 - x;
            } else if (normal == 270) {
                fromX = width - 1 - y;
                fromY = x;
            }
            for (LONG k = 0; k < turn.samples; ++k) {
                ASSERT_EQ(SampleAt(turned, x, y, k), SampleAt(original, fromX, fromY, k))
                    << "pixel " << x << "," << y << " sample " << k;
            }
        }
    }
    if (turn.bits == 1 && normal == 180) {
        // The padding is at the end of each line again: the first pixel is the most significant
        // bit of the first byte.
        EXPECT_EQ(SampleAt(turned, 0, 0, 0), SampleAt(original, width - 1, height - 1, 0));
    }
    if (turn.bits == 1) {
        // Behind a turned line's pixels every bit is 0, whatever the source's padding held.
        for (LONG y = 0; y < turned.Height(); ++y) {
            for (LONG bit = turned.Width(); bit < turned.Sync() * 8; ++bit) {
                ASSERT_EQ(turned.GetPtr()[y * turned.Sync() + bit / 8] & (0x80 >> (bit % 8)), 0)
                    << "line " << y << " bit " << bit;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PageTurns,
    ::testing::Values(
        TurnCase{"one bit by 90", 1, 1, LINE_ORDER, 90},
        TurnCase{"one bit by 270", 1, 1, LINE_ORDER, 270},
        TurnCase{"one bit by minus 90", 1, 1, LINE_ORDER, -90},
        TurnCase{"one bit by 180", 1, 1, LINE_ORDER, 180},
        TurnCase{"grey by 90", 8, 1, LINE_ORDER, 90},
        TurnCase{"grey by 270", 8, 1, LINE_ORDER, 270},
        TurnCase{"grey by 180", 8, 1, LINE_ORDER, 180},
        TurnCase{"grey by 450", 8, 1, LINE_ORDER, 450},
        TurnCase{"colour in planes by 90", 8, 3, LINE_ORDER, 90},
        TurnCase{"colour in planes by 270", 8, 3, LINE_ORDER, 270},
        TurnCase{"colour in planes by 180", 8, 3, LINE_ORDER, 180},
        TurnCase{"colour pixels by 90", 8, 3, PIXEL_ORDER, 90},
        TurnCase{"colour pixels by 270", 8, 3, PIXEL_ORDER, 270},
        TurnCase{"colour pixels by 180", 8, 3, PIXEL_ORDER, 180},
        TurnCase{"grey by 180 in blocks", 8, 1, LINE_ORDER, 180, 530, 7},
        TurnCase{"grey by 180 in one block", 8, 1, LINE_ORDER, 180, 16, 5},
        TurnCase{"colour in planes by 180 in blocks", 8, 3, LINE_ORDER, 180, 37, 5},
        TurnCase{"grey by 90 past a strip", 8, 1, LINE_ORDER, 90, 530, 37},
        TurnCase{"grey by 270 past a strip", 8, 1, LINE_ORDER, 270, 530, 37},
        TurnCase{"one bit by 90 past a strip", 1, 1, LINE_ORDER, 90, 150, 530},
        TurnCase{"one bit by 270 past a strip", 1, 1, LINE_ORDER, 270, 150, 530},
        TurnCase{"one bit by 90 in blocks of four and one", 1, 1, LINE_ORDER, 90, 131, 100},
        TurnCase{"one bit by 270 in blocks of four and one", 1, 1, LINE_ORDER, 270, 131, 100},
        TurnCase{"one bit by 180 in words", 1, 1, LINE_ORDER, 180, 530, 19},
        TurnCase{"one bit by 180 in whole bytes", 1, 1, LINE_ORDER, 180, 512, 19}),
    tovex::test::TitleName{});

// Every form of the half turn's one-bit line mirror against the mirror's definition, byte for
// byte alike: widths from one pixel to past eight blocks of 16 bytes, so that every padding,
// the blocks, their overlapping last one and the byte-wise tail show; every bit behind the
// pixels, up to the end of the destination, is 0.
TEST(OneBitLineMirror, EveryFormMirrorsEveryWidthAlike) {
    constexpr LONG kSpare = 3;
    std::mt19937 random(11);
    ASSERT_GE(OneBitMirrorForms(), 1);
    for (LONG width = 1; width <= 8 * 16 * 8 + 9; width += width < 300 ? 1 : 7) {
        const LONG bytes = (width + 7) / 8;
        std::vector<BYTE> from(static_cast<std::size_t>(bytes));
        for (BYTE& byte : from) {
            byte = static_cast<BYTE>(random());
        }
        std::vector<BYTE> portable;
        for (int form = 0; form < OneBitMirrorForms(); ++form) {
            SCOPED_TRACE("width " + std::to_string(width) + ", form " + std::to_string(form));
            std::vector<BYTE> to(static_cast<std::size_t>(bytes + kSpare), 0xA5);
            MirrorOneBitLine(form, from.data(), width, to.data(), bytes + kSpare);
            if (form == 0) {
                for (LONG pixel = 0; pixel < bytes * 8 + 8 * kSpare; ++pixel) {
                    const LONG source = width - 1 - pixel;
                    const unsigned expected =
                        pixel < width ? (from[source / 8] >> (7 - source % 8)) & 1u : 0u;
                    ASSERT_EQ((to[pixel / 8] >> (7 - pixel % 8)) & 1u, expected)
                        << "pixel " << pixel;
                }
                portable = to;
            } else {
                ASSERT_EQ(to, portable);
            }
        }
    }
}

// Every form of the one-bit quarter turn against the turn's definition, byte for byte alike,
// whole destination lines with their padding included: heights that end in a block of 16 lines
// after the 64-line words, cross the strip of 512 lines and leave a short group; widths of one
// block of bytes, of several whose last one overlaps the one before, and of fewer bytes than a
// block.
struct BitTurnSize {
    LONG width;
    LONG height;
};

TEST(OneBitQuarterTurn, EveryFormTurnsEverySizeAlike) {
    ASSERT_GE(OneBitTurnForms(), 1);
    for (const BitTurnSize size : {BitTurnSize{131, 80}, BitTurnSize{300, 530},
                                   BitTurnSize{261, 203}, BitTurnSize{100, 64}}) {
        for (const LONG angle : {90, 270}) {
            CImageInfo original(size.width, size.height, 1, 1, LINE_ORDER);
            FillRandomly(original, static_cast<unsigned>(size.width + angle));
            const LONG lines = (size.width + 7) / 8 * 8;
            std::vector<BYTE> portable;
            for (int form = 0; form < OneBitTurnForms(); ++form) {
                SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                             " by " + std::to_string(angle) + ", form " + std::to_string(form));
                // A 270 turn mirrors its source's lines first: each form turns its own copy.
                CImageInfo source(size.width, original.Sync(), size.height, 1, 1, LINE_ORDER);
                std::memcpy(source.GetPtr(), original.GetPtr(),
                            static_cast<std::size_t>(original.GetSize()));
                CImageInfo turned(size.height, lines, 1, 1, LINE_ORDER);
                std::memset(turned.GetPtr(), 0xA5, static_cast<std::size_t>(turned.GetSize()));
                TurnOneBitQuarter(form, turned, source, angle);
                ASSERT_EQ(turned.Height(), size.width);
                const BYTE* bytes = turned.GetPtr();
                std::vector<BYTE> result(bytes, bytes + static_cast<std::size_t>(turned.Sync()) *
                                                            static_cast<std::size_t>(size.width));
                if (form != 0) {
                    ASSERT_EQ(result, portable);
                    continue;
                }
                for (LONG y = 0; y < size.width; ++y) {
                    for (LONG bit = 0; bit < turned.Sync() * 8; ++bit) {
                        const bool set =
                            (bytes[y * turned.Sync() + bit / 8] & (0x80 >> (bit % 8))) != 0;
                        const bool expected =
                            bit < size.height &&
                            (angle == 90 ? original.GetBit(y, size.height - 1 - bit) != 0
                                         : original.GetBit(size.width - 1 - y, bit) != 0);
                        ASSERT_EQ(set, expected) << "line " << y << " bit " << bit;
                    }
                }
                portable = result;
            }
        }
    }
}

// Every form of the one-bit quarter turn against a plain rotation written pixel by pixel, on
// sizes where the strips of 512 lines and the kernels of 64 end early: one line, a short group
// alone, a kernel cut short, a strip ending one line into a kernel or twelve lines after one, one
// strip exactly; and destinations wider than the turned lines, a little (the last strip's stores
// clear the rest, also behind a strip of a few lines after a full one) and by more than such a
// store reaches. Widths whose whole bytes end one byte or 61 bytes into a block column of 64
// bytes, or after four whole ones and one byte, and destination lines 64 bytes apart (every
// pixel's stores then begin their cache line at the same kernel) or an odd number of bytes
// apart. Every byte of each destination line is compared, the bytes behind the pixels included,
// which must be 0.
TEST(OneBitQuarterTurn, EveryFormTurnsOddSizesAsAPlainRotation) {
    struct Case {
        LONG width;
        LONG height;
        LONG spareBytes;  // destination bytes a line beyond the turned lines' own
    };
    const Case cases[] = {{129, 1, 0},     {136, 7, 0},   {128, 63, 0},   {257, 577, 0},
                          {250, 1100, 0},  {143, 512, 3}, {131, 80, 9},   {140, 1030, 20},
                          {200, 1023, 70}, {521, 70, 0},  {1000, 601, 5}, {2063, 97, 0},
                          {600, 512, 0},   {700, 101, 0}, {530, 130, 70}};
    for (const Case& c : cases) {
        const LONG lineBytes = (c.height + 7) / 8 + c.spareBytes;
        const LONG lines = (c.width + 7) / 8 * 8;
        for (const LONG angle : {90, 270}) {
            CImageInfo original(c.width, c.height, 1, 1, LINE_ORDER);
            FillRandomly(original, static_cast<unsigned>(c.width * 3 + c.height + angle));
            // The plain rotation: line y, pixel x of the turned page.
            std::vector<BYTE> expected(
                static_cast<std::size_t>(lineBytes) * static_cast<std::size_t>(c.width), 0);
            for (LONG y = 0; y < c.width; ++y) {
                for (LONG x = 0; x < c.height; ++x) {
                    const bool set = angle == 90 ? original.GetBit(y, c.height - 1 - x) != 0
                                                 : original.GetBit(c.width - 1 - y, x) != 0;
                    if (set) {
                        expected[static_cast<std::size_t>(y * lineBytes + x / 8)] |=
                            static_cast<BYTE>(0x80 >> (x % 8));
                    }
                }
            }
            for (int form = 0; form < OneBitTurnForms(); ++form) {
                SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " + " +
                             std::to_string(c.spareBytes) + " by " + std::to_string(angle) +
                             ", form " + std::to_string(form));
                CImageInfo source(c.width, original.Sync(), c.height, 1, 1, LINE_ORDER);
                std::memcpy(source.GetPtr(), original.GetPtr(),
                            static_cast<std::size_t>(original.GetSize()));
                CImageInfo turned(c.height, lineBytes, lines, 1, 1, LINE_ORDER);
                std::memset(turned.GetPtr(), 0xA5, static_cast<std::size_t>(turned.GetSize()));
                TurnOneBitQuarter(form, turned, source, angle);
                ASSERT_EQ(turned.Height(), c.width);
                const std::vector<BYTE> result(turned.GetPtr(), turned.GetPtr() + expected.size());
                ASSERT_EQ(result, expected);
            }
        }
    }
}

class PageTurnSteps : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        CountedPage::ResetCount();
    }
};

TEST_F(PageTurnSteps, AOneBitQuarterTurnOfTheExampleAndWhatA270TurnLeavesInItsSource) {
    CImageInfo source(10, 3, 1, 1, LINE_ORDER);
    std::memset(source.GetPtr(), 0, static_cast<std::size_t>(source.GetSize()));
    source.SetBit(0, 2, true);
    CImageInfo turned(3, 16, 1, 1, LINE_ORDER);
    RotateImage(turned, source, 90);
    EXPECT_EQ(turned.Width(), 3);
    EXPECT_EQ(turned.Height(), 10);
    EXPECT_TRUE(turned.GetBit(0, 0));  // source (0, 2)

    CImageInfo back(3, 16, 1, 1, LINE_ORDER);
    RotateImage(back, source, 270);
    EXPECT_TRUE(source.GetBit(9, 2)) << "the source's lines are left mirrored";
    EXPECT_FALSE(source.GetBit(0, 2));
}

TEST_F(PageTurnSteps, AOneBitTurnInAFormTheProcessorLacksWritesNothingOtherTurnsAreRefused) {
    CImageInfo source(16, 16, 1, 1, LINE_ORDER);
    FillRandomly(source, 3);
    CImageInfo turned(16, 16, 1, 1, LINE_ORDER);
    std::memset(turned.GetPtr(), 0xA5, static_cast<std::size_t>(turned.GetSize()));
    TurnOneBitQuarter(OneBitTurnForms(), turned, source, 90);
    TurnOneBitQuarter(-1, turned, source, 90);
    for (LONG index = 0; index < turned.GetSize(); ++index) {
        ASSERT_EQ(turned.GetPtr()[index], 0xA5) << "byte " << index;
    }
    for (const LONG angle : {0L, 180L, 45L}) {
        EXPECT_THROW(TurnOneBitQuarter(0, turned, source, angle), LONG) << angle;
    }
    CImageInfo grey(16, 16, 8, 1, LINE_ORDER);
    CImageInfo greyTurned(16, 16, 8, 1, LINE_ORDER);
    EXPECT_THROW(TurnOneBitQuarter(0, greyTurned, grey, 90), LONG);
}

TEST_F(PageTurnSteps, AnglesFormatsAndDestinationsTheTurnRefusesBeforeWriting) {
    CImageInfo grey(8, 6, 8, 1, LINE_ORDER);
    CImageInfo turned(6, 8, 8, 1, LINE_ORDER);
    std::memset(turned.GetPtr(), 0x5A, static_cast<std::size_t>(turned.GetSize()));
    for (const LONG angle : {0, 45, 360, -45}) {
        EXPECT_THROW(RotateImage(turned, grey, angle), LONG) << angle;
    }
    CImageInfo deep(8, 6, 16, 1, LINE_ORDER);
    CImageInfo deepTurned(6, 8, 16, 1, LINE_ORDER);
    EXPECT_THROW(RotateImage(deepTurned, deep, 90), LONG);
    EXPECT_THROW(RotateImage(deepTurned, deep, 180), LONG);
    CImageInfo tooFewLines(6, 5, 8, 1, LINE_ORDER);
    EXPECT_THROW(RotateImage(tooFewLines, grey, 90), LONG);
    CImageInfo tooNarrow(5, 8, 8, 1, LINE_ORDER);
    EXPECT_THROW(RotateImage(tooNarrow, grey, 270), LONG);
    for (LONG index = 0; index < turned.GetSize(); ++index) {
        ASSERT_EQ(turned.GetPtr()[index], 0x5A);
    }
}

TEST_F(PageTurnSteps, TheQuarterTurnStepTurnsTheFrontClockwiseAndTheBackTheOtherWay) {
    ForwardTagsC block;
    auto* page = new CountedPage(5, 3, 8, 1, LINE_ORDER);
    EXPECT_EQ(TurnPageQuarter(page, block), page) << "state bit 22 clear";
    EXPECT_EQ(TurnPageQuarter(nullptr, block), nullptr);

    block.m_Param.ScannerState = 1u << 22 | 1u << 11;  // turn, front side
    std::memset(page->GetPtr(), 0, static_cast<std::size_t>(page->GetSize()));
    page->SetByte(0, 2, 200);
    page->SetResolution(300, 200);
    page->MarkNegative(true);
    CImageInfo* front = TurnPageQuarter(page, block);
    EXPECT_EQ(CountedPage::Live(), 0) << "the page was deleted";
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->Width(), 3);
    EXPECT_EQ(front->Height(), 5);
    EXPECT_EQ(front->GetByte(0, 0), 200);  // clockwise: source (0, H - 1)
    EXPECT_EQ(front->XResolution(), 300) << "the resolutions are not exchanged";
    EXPECT_EQ(front->YResolution(), 200);
    EXPECT_TRUE(front->IsNegative());
    delete front;

    block.m_Param.ScannerState = 1u << 22;  // back side
    page = new CountedPage(5, 3, 8, 1, LINE_ORDER);
    std::memset(page->GetPtr(), 0, static_cast<std::size_t>(page->GetSize()));
    page->SetByte(4, 0, 99);
    CImageInfo* back = TurnPageQuarter(page, block);
    EXPECT_EQ(back->GetByte(0, 0), 99);  // counter-clockwise: source (W - 1, 0)
    delete back;

    auto* colour = new CountedPage(5, 3, 8, 3, PIXEL_ORDER);
    EXPECT_THROW(TurnPageQuarter(colour, block), LONG);
    EXPECT_EQ(CountedPage::Live(), 1) << "a colour page stays the caller's";
    delete colour;
}

TEST(PageStretchCounts, TheDistributionOfTheExamplesAndOfEverySizeUpToSixty) {
    EXPECT_EQ(DistributeCounts(10, 4), (std::vector<LONG>{2, 3, 3, 2}));
    EXPECT_EQ(DistributeCounts(10, 7), (std::vector<LONG>{2, 1, 2, 1, 2, 1, 1}));
    EXPECT_EQ(DistributeCounts(8, 4), (std::vector<LONG>{2, 2, 2, 2}));
    EXPECT_EQ(DistributeCounts(9, 5), (std::vector<LONG>{2, 2, 2, 2, 1}));
    EXPECT_EQ(DistributeCounts(5, 5), (std::vector<LONG>{1, 1, 1, 1, 1}));
    EXPECT_EQ(DistributeCounts(1, 1), (std::vector<LONG>{1}));
    for (LONG items = 1; items <= 60; ++items) {
        for (LONG buckets = 1; buckets <= items; ++buckets) {
            const std::vector<LONG> counts = DistributeCounts(items, buckets);
            LONG sum = 0;
            for (const LONG count : counts) {
                ASSERT_GE(count, 1) << items << " over " << buckets;
                sum += count;
            }
            ASSERT_EQ(sum, items) << items << " over " << buckets;
        }
    }
}

class PageStretchStep : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        CountedPage::ResetCount();
        block.m_Param.ImageWidthRatio = {1, 2};
        block.m_Param.ImageLengthRatio = {1, 2};
    }
    static CountedPage* Grey(LONG width, LONG height) {
        auto* page = new CountedPage(width, height, 8, 1, LINE_ORDER);
        FillRandomly(*page, static_cast<unsigned>(width * 31 + height));
        page->SetResolution(300, 300);
        return page;
    }

    ForwardTagsC block;
    static constexpr DWORD kWholePage = 0x3;
};

TEST_F(PageStretchStep, HalfAPageIsTheRoundedMeanOfEachBlockOfFour) {
    CountedPage* page = Grey(4, 4);
    std::vector<unsigned> samples;
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 4; ++x) {
            samples.push_back(page->GetByte(x, y));
        }
    }
    CImageInfo* half = StretchPage(page, block, kWholePage);
    EXPECT_EQ(CountedPage::Live(), 0);
    ASSERT_EQ(half->Width(), 2);
    ASSERT_EQ(half->Height(), 2);
    EXPECT_EQ(half->XResolution(), 150);
    for (LONG y = 0; y < 2; ++y) {
        for (LONG x = 0; x < 2; ++x) {
            const unsigned top = samples[2 * y * 4 + 2 * x] + samples[2 * y * 4 + 2 * x + 1];
            const unsigned bottom =
                samples[(2 * y + 1) * 4 + 2 * x] + samples[(2 * y + 1) * 4 + 2 * x + 1];
            EXPECT_EQ(half->GetByte(x, y), ((top + bottom + 1) / 2 + 1) / 2) << x << "," << y;
        }
    }
    delete half;
}

TEST_F(PageStretchStep, TwiceAPageRepeatsEveryPixelAndLine) {
    block.m_Param.ImageWidthRatio = {2, 1};
    block.m_Param.ImageLengthRatio = {2, 1};
    CountedPage* page = Grey(3, 2);
    std::vector<unsigned> samples;
    for (LONG y = 0; y < 2; ++y) {
        for (LONG x = 0; x < 3; ++x) {
            samples.push_back(page->GetByte(x, y));
        }
    }
    CImageInfo* twice = StretchPage(page, block, kWholePage);
    ASSERT_EQ(twice->Width(), 6);
    ASSERT_EQ(twice->Height(), 4);
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 6; ++x) {
            EXPECT_EQ(twice->GetByte(x, y), samples[(y / 2) * 3 + x / 2]);
        }
    }
    delete twice;
}

// Every output sample against its box: the source pixels the distribution gives it, averaged
// with the two roundings (reduction), or the one source pixel it repeats (enlargement).
TEST_F(PageStretchStep, EverySampleIsItsBoxOfTheDistribution) {
    struct Ratios {
        FltRational width, length;
        LONG pageWidth = 37;  // a width of 40 halves into boxes of two columns each
        bool white = false;   // every sample 255: the largest sums
    };
    for (const Ratios& ratios :
         {Ratios{{1, 3}, {2, 5}}, Ratios{{3, 7}, {3, 7}}, Ratios{{1, 1}, {1, 2}},
          Ratios{{5, 4}, {3, 2}}, Ratios{{3, 1}, {1, 1}}, Ratios{{1, 2}, {1, 2}, 40},
          Ratios{{1, 2}, {1, 2}, 40, true}, Ratios{{1, 1}, {1, 2}, 37, true},
          Ratios{{1, 2}, {1, 5}, 40, true}}) {
        block.m_Param.ImageWidthRatio = ratios.width;
        block.m_Param.ImageLengthRatio = ratios.length;
        const LONG pageWidth = ratios.pageWidth;
        CountedPage* page = Grey(pageWidth, 23);
        if (ratios.white) {
            std::memset(page->GetPtr(), 0xFF, static_cast<std::size_t>(page->GetSize()));
        }
        std::vector<std::vector<unsigned>> source(23, std::vector<unsigned>(pageWidth));
        for (LONG y = 0; y < 23; ++y) {
            for (LONG x = 0; x < pageWidth; ++x) {
                source[y][x] = page->GetByte(x, y);
            }
        }
        CImageInfo* stretched = StretchPage(page, block, kWholePage);
        const LONG width = stretched->Width();
        const LONG height = stretched->Height();
        ASSERT_EQ(width, pageWidth * ratios.width.lNumerator / ratios.width.lDenominator);
        ASSERT_EQ(height, 23 * ratios.length.lNumerator / ratios.length.lDenominator);
        const bool reduce = width <= pageWidth && height <= 23;
        const std::vector<LONG> columns =
            reduce ? DistributeCounts(pageWidth, width) : DistributeCounts(width, pageWidth);
        const std::vector<LONG> rows =
            reduce ? DistributeCounts(23, height) : DistributeCounts(height, 23);
        // The first source (reduction) or destination (enlargement) index of each count.
        const auto starts = [](const std::vector<LONG>& counts) {
            std::vector<LONG> first(counts.size() + 1, 0);
            for (std::size_t index = 0; index < counts.size(); ++index) {
                first[index + 1] = first[index] + counts[index];
            }
            return first;
        };
        const std::vector<LONG> columnStart = starts(columns);
        const std::vector<LONG> rowStart = starts(rows);
        for (LONG y = 0; y < height; ++y) {
            for (LONG x = 0; x < width; ++x) {
                unsigned expected = 0;
                if (reduce) {
                    const LONG c = columns[x];
                    const LONG r = rows[y];
                    unsigned total = 0;
                    for (LONG yy = rowStart[y]; yy < rowStart[y] + r; ++yy) {
                        for (LONG xx = columnStart[x]; xx < columnStart[x] + c; ++xx) {
                            total += source[yy][xx];
                        }
                    }
                    expected = ((total + c / 2) / c + r / 2) / r;
                } else {
                    LONG fromX = 0;
                    while (columnStart[fromX + 1] <= x) {
                        ++fromX;
                    }
                    LONG fromY = 0;
                    while (rowStart[fromY + 1] <= y) {
                        ++fromY;
                    }
                    expected = source[fromY][fromX];
                }
                ASSERT_EQ(stretched->GetByte(x, y), expected)
                    << ratios.width.lNumerator << "/" << ratios.width.lDenominator << " by "
                    << ratios.length.lNumerator << "/" << ratios.length.lDenominator << " of "
                    << pageWidth << (ratios.white ? " white" : "") << " at " << x << "," << y;
            }
        }
        delete stretched;
    }
}

TEST_F(PageStretchStep, WhatTheStretchLeavesAlone) {
    CountedPage* page = Grey(4, 4);
    EXPECT_EQ(StretchPage(page, block, 0x1), page) << "a block call";
    block.m_Param.ImageWidthRatio = {3, 3};
    block.m_Param.ImageLengthRatio = {0, 0};
    EXPECT_EQ(StretchPage(page, block, kWholePage), page) << "both ratios 1/1";
    block.m_Param.ImageLengthRatio = {5, 4};  // one line stays one line
    CountedPage* line = Grey(4, 1);
    EXPECT_EQ(StretchPage(line, block, kWholePage), line) << "the target size is the page's";
    EXPECT_EQ(StretchPage(nullptr, block, kWholePage), nullptr);
    EXPECT_EQ(CountedPage::Live(), 2);
    delete page;
    delete line;
}

TEST_F(PageStretchStep, RefusedPagesAndRatiosAreDeleted) {
    DriverLogCapture log;
    auto* oneBit = new CountedPage(8, 8, 1, 1, LINE_ORDER);
    EXPECT_THROW(StretchPage(oneBit, block, kWholePage), LONG);
    EXPECT_EQ(CountedPage::Live(), 0);
    EXPECT_GE(log.CountLinesWith(": PIX_ERR_SOFTWARE"), 1);
    EXPECT_GE(log.CountLinesWith(": nErr"), 1);

    block.m_Param.ImageWidthRatio = {2, 1};
    block.m_Param.ImageLengthRatio = {1, 2};  // wider and shorter
    try {
        StretchPage(Grey(4, 4), block, kWholePage);
        ADD_FAILURE() << "a stretch that grows one way and shrinks the other";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_SOFTWARE);
    }
    block.m_Param.ImageWidthRatio = {1, 100};  // no pixel left
    block.m_Param.ImageLengthRatio = {1, 1};
    EXPECT_THROW(StretchPage(Grey(4, 4), block, kWholePage), LONG);
    block.m_Param.ImageWidthRatio = {-1, 2};
    EXPECT_THROW(StretchPage(Grey(4, 4), block, kWholePage), LONG);
    EXPECT_EQ(CountedPage::Live(), 0);
}

TEST_F(PageStretchStep, AutomaticSizeMovesThePagePositionToTheNewGeometry) {
    block.m_Param.XPosition = 101;
    block.m_Param.YPosition = 40;
    block.m_Param.AddScaleWidth = 8;
    CImageInfo* half = StretchPage(Grey(8, 6), block, kWholePage);
    EXPECT_EQ(block.m_Param.XPosition, 101) << "state bit 3 clear";
    EXPECT_EQ(block.m_Param.AddScaleWidth, 8);
    delete half;

    block.m_Param.ScannerState = 1u << 3;
    half = StretchPage(Grey(8, 6), block, kWholePage);
    EXPECT_EQ(block.m_Param.XPosition, 50);
    EXPECT_EQ(block.m_Param.YPosition, 20);
    EXPECT_EQ(block.m_Param.AddScaleWidth, 4);
    EXPECT_EQ(block.m_Param.AddScaleLength, 3);
    delete half;
}

}  // namespace
