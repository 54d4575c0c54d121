// The calibration's computations without a scanner: the shading file's slot, name and size,
// gains stored in 16 bits, the sorted averages and the smoothing of dark values, the table's
// memory image, the edge searches on binarised blocks, the front end's gain codes and the
// shading file's layout.
#include <gtest/gtest.h>

#include "base/ByteFields.h"
#include "engine/LLDShading.h"
#include "support/ParameterNames.h"

namespace tovex::test {
namespace {

using lld::kDuplexFeederKind;
using lld::kFeederKind;
using lld::kReflectionKind;

struct SlotCase {
    const char* title;
    int kind;
    int speed;
    unsigned bits;
    std::uint32_t dpi;
    bool oneChannelGrey;
    bool carrier;
    int slot;
    const char* name;
    std::size_t size;
};
void PrintTo(const SlotCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}
class ShadingSlots : public ::testing::TestWithParam<SlotCase> {};

// The slot counts from 0: the feeder's grey mode at sensor speed 2 is slot 6, whose file is
// VKX5150ag3.shd. Sizes are the 20-byte header and the table.
TEST_P(ShadingSlots, NameAndSizeBySlot) {
    const SlotCase& c = GetParam();
    const auto slot = lld::ShadingSlot(c.kind, c.speed, c.bits >= 24, c.dpi);
    ASSERT_TRUE(slot);
    EXPECT_EQ(*slot, c.slot);
    EXPECT_EQ(lld::ShadingFileName(*slot, c.bits >= 24, c.carrier), c.name);
    const auto layout = lld::MakeShadingLayout(1200, c.speed, 10800, c.bits, c.oneChannelGrey,
                                               c.kind == kDuplexFeederKind, c.carrier);
    ASSERT_TRUE(layout);
    EXPECT_EQ(lld::LLDShadingFile::SizeFor(*layout), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, ShadingSlots,
    ::testing::Values(SlotCase{"FlatbedColourSpeed1", kReflectionKind, 1, 24, 1200, false, false, 1,
                               "VKX5150b2.shd", 20 + 10800 * 12},
                      SlotCase{"FlatbedColourSpeed2", kReflectionKind, 2, 24, 600, false, false, 2,
                               "VKX5150b3.shd", 20 + 5400 * 12},
                      SlotCase{"FlatbedGreySpeed4", kReflectionKind, 4, 8, 300, true, false, 3,
                               "VKX5150bg4.shd", 20 + 2700 * 4},
                      SlotCase{"FeederGreyOneChannelAt1200", kFeederKind, 1, 16, 1200, true, false,
                               5, "VKX5150ag2.shd", 20 + 10800 * 12},
                      SlotCase{"FeederTwoChannelGreySpeed2", kFeederKind, 2, 8, 600, false, false,
                               6, "VKX5150ag3.shd", 20 + 2700 * 2 * 6 / 2},
                      SlotCase{"FeederColourAt150", kFeederKind, 2, 24, 150, false, false, 8,
                               "VKX5150a8.shd", 20 + 5400 * 12},
                      SlotCase{"CarrierColourSpeed2", kFeederKind, 2, 24, 600, false, true, 6,
                               "VKX5150s3.shd", 20 + 5400 * 12},
                      SlotCase{"DuplexColourSpeed1", kDuplexFeederKind, 1, 24, 1200, false, false,
                               9, "VKX5150d1.shd", 20 + 2 * 10800 * 12},
                      SlotCase{"DuplexGreySpeed4", kDuplexFeederKind, 4, 8, 300, true, false, 11,
                               "VKX5150dg3.shd", 20 + 2 * 2700 * 4}),
    TitleName());

TEST(ShadingSlotsOther, GreySlot8AndUnknownSpeedsHaveNoFile) {
    EXPECT_EQ(lld::ShadingFileName(8, false, false), "");
    EXPECT_EQ(lld::ShadingFileName(12, true, false), "");
    EXPECT_FALSE(lld::ShadingSlot(kReflectionKind, 3, true, 600));
    EXPECT_FALSE(lld::ShadingSlot(4, 1, true, 600));
    EXPECT_FALSE(lld::MakeShadingLayout(1200, 0, 10800, 24, false, false, false));
}

// Gains are 16 bits wide: a computed 0 and anything above 0xFFFF are stored as 0xFFFF.
TEST(ShadingGain, StoredInSixteenBits) {
    struct Case {
        std::uint32_t target, unit, white, gain;
    };
    for (const Case& c :
         {Case{0xF000, 0x2000, 0xE000, 0xF000u * 0x2000 / 0xE000},
          Case{0x8000, 0x4000, 0x8000, 0x4000}, Case{0xFFFF, 1, 1, 0xFFFF},
          Case{0xF000, 0x2000, 0x1E00, 0xFFFF},  // exactly 0x10000
          Case{0xF000, 0x2000, 0x1E01, 0xF000u * 0x2000 / 0x1E01}, Case{0xF000, 0x2000, 1, 0xFFFF},
          Case{1, 0x2000, 0x4001, 0xFFFF},  // computes 0
          Case{0xF000, 0x2000, 0, 0xFFFF}})
        EXPECT_EQ(lld::ShadingGain(c.target, c.unit, c.white), c.gain)
            << c.target << " " << c.unit << " " << c.white;
}

// A side's white levels are usable when they lie on average at least 0x1000 above its dark
// values and at most a quarter of them clip at full scale.
TEST(ShadingWhiteLevel, TooDarkOrClippingIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> white;
        std::vector<std::uint32_t> dark;
        bool usable;
    };
    const Case cases[] = {
        {"lit", {0xD000, 0xD100, 0xCF00, 0xD000}, {0x0600, 0x0600, 0x0610, 0x0600}, true},
        {"just enough", {0x1600, 0x1600}, {0x0600, 0x0600}, true},
        {"dark lamp", {0x15FF, 0x1600}, {0x0600, 0x0601}, false},
        {"below its dark", {0x0500, 0x0500}, {0x0600, 0x0600}, false},
        {"a quarter clips", {0xFFFF, 0xD000, 0xD000, 0xD000}, {0, 0, 0, 0}, true},
        {"half clips", {0xFFFF, 0xFFFF, 0xD000, 0xD000}, {0, 0, 0, 0}, false},
        {"no values", {}, {}, false},
        {"sizes differ", {0xD000, 0xD000}, {0x0600}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lld::WhiteLevelUsable(c.white, c.dark), c.usable) << c.what;
}

std::vector<std::uint8_t> Samples(const std::vector<std::uint16_t>& values) {
    std::vector<std::uint8_t> bytes(2 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(values[i]);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(values[i] >> 8);
    }
    return bytes;
}

// Per pixel and channel the line samples are sorted: dark takes the lowest third, white the
// highest third (or quarter); a white average of 0 is 0xFFFF; nothing is read past the block.
TEST(ShadingAverages, SortedThirdsPerPixelAndChannel) {
    // Nine lines of two pixels with two channels; pixel 1 channel 1 stays 0.
    std::vector<std::uint16_t> values;
    for (std::uint16_t line = 0; line < 9; ++line) {
        const auto v = static_cast<std::uint16_t>(100 * ((line * 4) % 9 + 1));  // 1..9 x 100
        values.insert(values.end(), {v, static_cast<std::uint16_t>(2 * v), v, 0});
    }
    const std::vector<std::uint8_t> bytes = Samples(values);
    const lld::LLDShadingSamples samples{bytes, 2, 2, 9};
    EXPECT_EQ(lld::DarkAverages(samples), (std::vector<std::uint32_t>{200, 400, 200, 0}));
    EXPECT_EQ(lld::WhiteAverages(samples, 3), (std::vector<std::uint32_t>{800, 1600, 800, 0xFFFF}));
    EXPECT_EQ(lld::WhiteAverages(samples, 4), (std::vector<std::uint32_t>{850, 1700, 850, 0xFFFF}));
    // A block shorter than its lines say, and no lines at all, give zeros.
    const lld::LLDShadingSamples shortBlock{std::span(bytes).first(10), 2, 2, 9};
    EXPECT_EQ(lld::DarkAverages(shortBlock), (std::vector<std::uint32_t>(4, 0)));
    const lld::LLDShadingSamples noLines{bytes, 2, 2, 0};
    EXPECT_EQ(lld::DarkAverages(noLines), (std::vector<std::uint32_t>(4, 0)));
}

// Smoothing: values within the threshold of the window's average take it, others keep their
// own; then the offset: below |g| becomes |g|, the rest is lowered by |g|.
TEST(DarkSmoothing, TakesTheAverageWithinTheThresholdThenTheOffset) {
    std::vector<std::uint32_t> values(300, 1000);
    values[150] = 5000;  // far from its window
    values[10] = 1010;   // near it
    values[0] = 1020;
    std::vector<std::uint32_t> smoothed = values;
    lld::SmoothDarkChannel(smoothed, 0, 1, 40, 0);  // g = -256
    EXPECT_EQ(smoothed[150], 5000u - 256);
    EXPECT_EQ(smoothed[10], (1020u + 1010 + 9 * 1000) / 11 - 256);
    EXPECT_EQ(smoothed[299], 1000u - 256);
    // Offset -256 (g = 0) leaves the values; a value below |g| becomes |g|.
    std::vector<std::uint32_t> low(5, 100);
    lld::SmoothDarkChannel(low, 0, 1, 40, -256);
    EXPECT_EQ(low, std::vector<std::uint32_t>(5, 100));
    lld::SmoothDarkChannel(low, 0, 1, 40, -56);  // g = -200
    EXPECT_EQ(low, std::vector<std::uint32_t>(5, 200));
    // A stride picks one channel; a start past the end changes nothing.
    std::vector<std::uint32_t> two = {1000, 7, 1000, 7};
    lld::SmoothDarkChannel(two, 1, 2, 40, 0);
    EXPECT_EQ(two, (std::vector<std::uint32_t>{1000, 256, 1000, 256}));
    lld::SmoothDarkChannel(two, 9, 2, 40, 0);
    EXPECT_EQ(two, (std::vector<std::uint32_t>{1000, 256, 1000, 256}));
}

// The memory image: whole 512-byte blocks of 252 values and 8 gap bytes, the first block's
// values 12 in unless the start is at zero, the data at block (offset / 42).
TEST(ShadingImage, BlocksOf252ValuesWithGaps) {
    std::vector<std::uint16_t> values(500);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint16_t>(i + 1);
    const lld::LLDShadingImage image = lld::PackShadingImage(values, 84, false);
    EXPECT_EQ(image.firstBlock, 2u);
    ASSERT_EQ(image.bytes.size(), 3u * 512);
    auto at = [&](std::size_t block, std::size_t slot) {
        return base::ReadLittle16(image.bytes, block * 512 + 2 * slot);
    };
    EXPECT_EQ(at(0, 11), 0);
    EXPECT_EQ(at(0, 12), 1);
    EXPECT_EQ(at(0, 251), 240);
    EXPECT_EQ(at(1, 0), 241);
    EXPECT_EQ(at(2, 7), 500);
    EXPECT_EQ(at(2, 8), 0);
    for (std::size_t block = 0; block < 3; ++block)
        for (std::size_t gap = 504; gap < 512; ++gap)
            EXPECT_EQ(image.bytes[block * 512 + gap], 0);
    const lld::LLDShadingImage fromZero = lld::PackShadingImage(values, 41, true);
    EXPECT_EQ(fromZero.firstBlock, 0u);
    ASSERT_EQ(fromZero.bytes.size(), 2u * 512);
    EXPECT_EQ(base::ReadLittle16(fromZero.bytes, 0), 1);
    EXPECT_EQ(base::ReadLittle16(fromZero.bytes, 512), 253);
}

// --- Edge search ---

struct EdgeBlock {
    std::uint32_t width;
    std::uint32_t lines;
    std::vector<std::uint8_t> samples;
    EdgeBlock(std::uint32_t w, std::uint32_t l) : width(w), lines(l), samples(w * l, 200) {}
    void Dark(std::uint32_t line, std::uint32_t column) { samples[line * width + column] = 0; }
    lld::LLDEdgeBlock View() const { return {samples, width, lines}; }
};

TEST(EdgeSearch, BinariseKeepsOnlyValuesAboveTheThreshold) {
    const std::vector<std::uint8_t> in = {0, 54, 55, 56, 255};
    EXPECT_EQ(lld::Binarise(in, 55), (std::vector<std::uint8_t>{0, 0, 0, 200, 200}));
}

// Down a column: more than 8 dark lines make the edge (the run's first line); a run of
// exactly 8 ends the search; the search stays within its lines and the block.
TEST(EdgeSearch, DarkRunDownAColumn) {
    struct Case {
        const char* title;
        std::uint32_t runStart;
        std::uint32_t runLength;
        std::uint32_t from;
        std::uint32_t last;
        std::optional<std::uint32_t> edge;
    };
    for (const Case& c : {Case{"NineLines", 30, 9, 20, 224, 30},
                          Case{"ShortRunFirst", 25, 8, 20, 224, std::nullopt},
                          Case{"BeforeTheStart", 5, 9, 20, 224, std::nullopt},
                          Case{"BeyondTheLastLine", 220, 9, 20, 224, std::nullopt},
                          Case{"RunsOffTheBlock", 45, 5, 20, 224, std::nullopt},
                          Case{"StartPastTheBlock", 30, 9, 60, 224, std::nullopt}}) {
        EdgeBlock block(10, 50);
        for (std::uint32_t line = c.runStart; line < c.runStart + c.runLength && line < 50; ++line)
            block.Dark(line, 4);
        if (std::string(c.title) == "ShortRunFirst") {
            for (std::uint32_t line = 35; line < 45; ++line)
                block.Dark(line, 4);
        }
        EXPECT_EQ(lld::FindDarkRunDown(block.View(), 4, c.from, c.last), c.edge) << c.title;
    }
    EdgeBlock block(10, 50);
    EXPECT_FALSE(lld::FindDarkRunDown(block.View(), 10, 0, 224));  // column outside
}

TEST(EdgeSearch, DarkRunAlongALineAndTheBorderMiddle) {
    EdgeBlock block(60, 3);
    for (std::uint32_t column = 40; column < 60; ++column)
        block.Dark(1, column);
    for (std::uint32_t column = 10; column < 18; ++column)  // too short
        block.Dark(1, column);
    EXPECT_EQ(lld::FindDarkRunRight(block.View(), 1, 0), 40u);
    EXPECT_FALSE(lld::FindDarkRunRight(block.View(), 0, 0));
    EXPECT_FALSE(lld::FindDarkRunRight(block.View(), 3, 0));  // line outside

    // A dark mark around the centre, white beyond it: the middle of its two last dark columns.
    EdgeBlock mark(60, 1);
    for (std::uint32_t column = 20; column < 35; ++column)
        mark.Dark(0, column);
    EXPECT_EQ(lld::FindBorderMiddle(mark.View(), 0, 30), (20u + 34) / 2);
    // Dark up to the block's edge: no border on that side.
    EdgeBlock open(60, 1);
    for (std::uint32_t column = 0; column < 35; ++column)
        open.Dark(0, column);
    EXPECT_FALSE(lld::FindBorderMiddle(open.View(), 0, 30));
}

TEST(AfeGain, CodesAndFactors) {
    EXPECT_DOUBLE_EQ(lld::AfeGainFactor(0), 1.0);
    EXPECT_DOUBLE_EQ(lld::AfeGainFactor(63), 5.85);
    EXPECT_EQ(lld::AfeGainCode(1.0), 0u);
    EXPECT_EQ(lld::AfeGainCode(5.85), 63u);
    EXPECT_EQ(lld::AfeGainCode(40.0), 63u);
    EXPECT_EQ(lld::AfeGainCode(0.1), 0u);
    for (unsigned code = 0; code < 64; ++code)
        EXPECT_EQ(lld::AfeGainCode(lld::AfeGainFactor(code)), code);
}

// The file: little-endian header and table; anything but the exact size is refused.
TEST(ShadingFile, RoundTripAndExactSize) {
    lld::LLDShadingFile file;
    file.leadingEdge = 300;
    file.sideEdge = 10480;
    file.offsets[2] = 0x1FF;
    file.gains[0] = 5;
    file.imageMemoryOffset = 0x12345;
    file.table = {1, 2, 3, 0xFFFF};
    const std::vector<std::uint8_t> bytes = file.Write();
    ASSERT_EQ(bytes.size(), 28u);
    EXPECT_EQ(bytes[0], 0x2C);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[16], 0x45);
    const auto read = lld::LLDShadingFile::Read(bytes, 4);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sideEdge, 10480);
    EXPECT_EQ(read->offsets[2], 0x1FF);
    EXPECT_EQ(read->gains[0], 5);
    EXPECT_EQ(read->imageMemoryOffset, 0x12345u);
    EXPECT_EQ(read->table, file.table);
    EXPECT_FALSE(lld::LLDShadingFile::Read(std::span(bytes).first(27), 4));
    EXPECT_FALSE(lld::LLDShadingFile::Read(bytes, 3));
    EXPECT_FALSE(lld::LLDShadingFile::Read(std::span(bytes).first(10), 0));
}

}  // namespace
}  // namespace tovex::test
