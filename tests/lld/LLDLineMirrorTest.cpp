// Turning flatbed lines round: by whole pixels at every depth, never by 3-byte groups where the
// pixels are of another size.
#include <gtest/gtest.h>

#include <vector>

#include "engine/LLDLineMirror.h"

namespace tovex::lld {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct MirrorCase {
    const char* title;
    unsigned bits;
    Bytes line;
    Bytes mirrored;
};

TEST(LLDLineMirror, TurnsPixelsRound) {
    const MirrorCase cases[] = {
        {"8 bits byte by byte", 8, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {"16 bits in 2-byte pixels", 16, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
        {"24 bits: the third pixel first, bytes in order",
         24,
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         {7, 8, 9, 4, 5, 6, 1, 2, 3}},
        {"48 bits in 6-byte pixels",
         48,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}},
        {"1 bit, bit by bit", 1, {0x80, 0x03}, {0xC0, 0x01}},
        {"one pixel stays", 24, {1, 2, 3}, {1, 2, 3}},
    };
    for (const MirrorCase& c : cases) {
        Bytes line = c.line;
        EXPECT_TRUE(MirrorLine(line, c.bits)) << c.title;
        EXPECT_EQ(line, c.mirrored) << c.title;
        // Turned round as it is copied, in one pass: the same line.
        Bytes copied(c.line.size(), 0xEE);
        EXPECT_TRUE(MirrorCopyLine(copied, c.line, c.bits)) << c.title;
        EXPECT_EQ(copied, c.mirrored) << c.title;
    }
    // Part pixels, another depth or sizes that differ: nothing written.
    Bytes out(4, 0xEE);
    EXPECT_FALSE(MirrorCopyLine(out, Bytes{1, 2, 3, 4}, 24));
    EXPECT_FALSE(MirrorCopyLine(out, Bytes{1, 2, 3, 4}, 12));
    EXPECT_FALSE(MirrorCopyLine(out, Bytes{1, 2, 3}, 8));
    EXPECT_EQ(out, Bytes(4, 0xEE));
}

// The copy turns lines round a word at a time (8-bit lines sixteen bytes at a time where the
// processor allows): for every length around a few such blocks, at 1 and 8 bits, it gives what
// turning the line round in place gives.
TEST(LLDLineMirror, CopyTurnsEveryLengthAsInPlace) {
    for (const unsigned bits : {1u, 8u}) {
        for (std::size_t size = 0; size <= 57; ++size) {
            Bytes line(size);
            for (std::size_t i = 0; i < size; ++i)
                line[i] = static_cast<std::uint8_t>(i * 37 + 11 + size);
            Bytes inPlace = line;
            ASSERT_TRUE(size == 0 || MirrorLine(inPlace, bits));
            Bytes copied(size, 0xEE);
            ASSERT_TRUE(MirrorCopyLine(copied, line, bits));
            EXPECT_EQ(copied, inPlace) << bits << " bits, " << size << " bytes";
        }
    }
}

// Colour lines are turned round several pixels at a time where the processor allows: every
// pixel count from none to past a few such blocks gives what the in-place turn gives.
TEST(LLDLineMirror, CopyTurnsEveryColourLengthAsInPlace) {
    for (std::size_t pixels = 0; pixels <= 40; ++pixels) {
        const std::size_t size = 3 * pixels;
        Bytes line(size);
        for (std::size_t i = 0; i < size; ++i)
            line[i] = static_cast<std::uint8_t>(i * 37 + 11 + size);
        Bytes inPlace = line;
        ASSERT_TRUE(MirrorLine(inPlace, 24));
        Bytes copied(size, 0xEE);
        ASSERT_TRUE(MirrorCopyLine(copied, line, 24));
        EXPECT_EQ(copied, inPlace) << pixels << " pixels";
    }
}

struct BitLineCase {
    const char* title;
    Bytes device;  // pixels from the right
    std::uint64_t first;
    std::uint32_t pixels;
    Bytes out;  // pixels from the left, zero bits past them
};

// 1-bit lines whose pixels end inside a byte: the device's padding bits and its pixels past the
// area's right edge stay out; the caller's line starts with the leftmost pixel.
TEST(LLDLineMirror, TurnsOneBitLinesOfPartBytesRound) {
    const BitLineCase cases[] = {
        // Pixels right to left 1 0 0 0 0 0 0 0 1 1 1, five padding bits.
        {"11 pixels", {0x80, 0xE0}, 0, 11, {0xE0, 0x20}},
        // The padding bits are not zero: still none reach the caller.
        {"11 pixels, padding set", {0x80, 0xFF}, 0, 11, {0xE0, 0x20}},
        // One pixel past the area's right edge first (set), then 7 pixels 1 0 1 1 0 0 1.
        {"an extra pixel first", {0xD9, 0x00}, 1, 7, {0x9A}},
        // Two extra pixels (set), 15 pixels with only the rightmost and the leftmost set, then
        // padding: the caller's two bytes from three device bytes.
        {"bits across three bytes", {0xE0, 0x00, 0x9F}, 2, 15, {0x80, 0x02}},
        {"whole bytes", {0x80, 0x03}, 0, 16, {0xC0, 0x01}},
        {"one pixel", {0x80}, 0, 1, {0x80}},
    };
    for (const BitLineCase& c : cases) {
        Bytes out(c.out.size(), 0x55);
        EXPECT_TRUE(MirrorBitLine(out, c.device, c.first, c.pixels)) << c.title;
        EXPECT_EQ(out, c.out) << c.title;
    }
}

TEST(LLDLineMirror, RefusesABitLineLongerThanItsBuffers) {
    Bytes out(1, 0x55);
    const Bytes device{0xFF, 0xFF};
    EXPECT_FALSE(MirrorBitLine(out, device, 0, 9));
    EXPECT_FALSE(MirrorBitLine(out, device, 10, 7));
    EXPECT_EQ(out, Bytes{0x55});
}

// A two-sided line's side taken from its pixel `first` on (the back sensor's shift) a word at a
// time: for every shift and every length around the word size, each pixel is the device's bit,
// the bits past the last pixel zero, and the device line's last byte is never read past.
TEST(LLDLineMirror, CopiesBitPixelsFromAnyBitAsOneByOne) {
    for (std::size_t deviceBytes = 1; deviceBytes <= 34; ++deviceBytes) {
        Bytes device(deviceBytes);
        for (std::size_t i = 0; i < deviceBytes; ++i)
            device[i] = static_cast<std::uint8_t>(i * 73 + 29 + deviceBytes);
        const auto bit = [&](std::uint64_t index) {
            return (device[index / 8] >> (7 - index % 8)) & 1u;
        };
        for (std::uint64_t first = 0; first < 8 && first < deviceBytes * 8; ++first) {
            for (const std::uint32_t cut : {0u, 1u, 7u}) {
                const std::uint64_t fits = deviceBytes * 8 - first;
                if (cut >= fits)
                    continue;
                const auto pixels = static_cast<std::uint32_t>(fits - cut);
                Bytes expected((pixels + 7) / 8, 0);
                for (std::uint32_t p = 0; p < pixels; ++p)
                    expected[p / 8] |= static_cast<std::uint8_t>(bit(first + p) << (7 - p % 8));
                Bytes out(expected.size(), 0xA5);
                ASSERT_TRUE(CopyBitPixels(out, device, first, pixels));
                EXPECT_EQ(out, expected)
                    << deviceBytes << " bytes from bit " << first << ", " << pixels << " pixels";
            }
        }
    }
    Bytes out(2, 0x55);
    EXPECT_FALSE(CopyBitPixels(out, Bytes{0xFF, 0xFF}, 3, 14));
    EXPECT_EQ(out, (Bytes{0x55, 0x55}));
}

TEST(LLDLineMirror, RefusesPartPixelsAndOtherDepths) {
    Bytes line{1, 2, 3, 4};
    EXPECT_FALSE(MirrorLine(line, 24));
    EXPECT_FALSE(MirrorLine(line, 48));
    EXPECT_FALSE(MirrorLine(line, 12));
    EXPECT_EQ(line, (Bytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace tovex::lld
