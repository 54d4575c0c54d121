// Palette colour reduction: the palettes, each sample size's indices, lines on byte boundaries,
// pixels split across messages, and windows that are not reduced.
#include <gtest/gtest.h>

#include <vector>

#include "fixup/transforms/FixUpPalette.h"
#include "IsisDefinitions.h"

namespace {

// Checks colour reduction to palette indices: the palettes themselves, the indices for each sample
// size, and the windows left alone. Data goes through Start, then Convert once per message, then
// Finish, with the latter two given the same output vector, so the result can be compared with one
// expected byte list whatever the split. The message size must be above zero, or the loop would
// not advance.
std::vector<BYTE> Reduce(LONG bits, LONG width, const std::vector<BYTE>& input,
                         std::size_t messageSize) {
    FixUpPalette palette;
    palette.Start(bits, width);
    std::vector<BYTE> output;
    for (std::size_t start = 0; start < input.size(); start += messageSize) {
        const std::size_t end = std::min(input.size(), start + messageSize);
        palette.Convert(std::span(input).subspan(start, end - start), output);
    }
    palette.Finish(output);
    return output;
}

TEST(FixUpPalette, Palettes) {
    const struct {
        LONG bits;
        std::size_t size;
        std::size_t index;
        // The index counts in base 2, 4 or 6 with red most significant, and the levels spread
        // evenly up to 65535. Index 44 is 1*36 + 1*6 + 2, so its levels are 1, 1 and 2 fifths:
        // 13107, 13107, 26214.
        FixUpPaletteEntry entry;
    } cases[] = {{1, 8, 5, {65535, 0, 65535}},
                 {2, 64, 27, {21845, 43690, 65535}},
                 {4, 216, 215, {65535, 65535, 65535}},
                 {8, 216, 44, {13107, 13107, 26214}}};
    for (const auto& test : cases) {
        const auto palette = FixUpPalette::Palette(test.bits);
        // A fatal check, because the lines below index the palette and must not read past a short
        // one.
        ASSERT_EQ(palette.size(), test.size) << test.bits;
        EXPECT_EQ(palette[test.index].red, test.entry.red) << test.bits;
        EXPECT_EQ(palette[test.index].green, test.entry.green) << test.bits;
        EXPECT_EQ(palette[test.index].blue, test.entry.blue) << test.bits;
    }
}

TEST(FixUpPalette, IndicesBySampleSizeWhateverTheSplit) {
    const struct {
        const char* name;
        LONG bits, width;
        std::vector<BYTE> input;
        // One-bit samples give two 4-bit indices a byte: 5,3,0,7,6 become 53 07 60 in hex, with a
        // zero low half ending the odd line. Larger samples give one byte an index.
        std::vector<BYTE> expected;
    } cases[] = {
        // 5 pixels of 3 bits (15 bits, then a fill bit) per line: 101 011 000 111 110 | 0.
        {"1 bit, width 5", 1, 5, {0xAC, 0x7C, 0xAC, 0x7C}, {0x53, 0x07, 0x60, 0x53, 0x07, 0x60}},
        // 2 pixels of 6 bits, then 4 fill bits: 011011 111111 | 0000.
        {"2 bits, width 2", 2, 2, {0x6F, 0xF0}, {27, 63}},
        // 12-bit pixels: F,8,0 -> 5,3,0; 1,2,E -> 0,1,5.
        {"4 bits, width 2", 4, 2, {0xF8, 0x01, 0x2E}, {5 * 36 + 3 * 6, 0 * 36 + 1 * 6 + 5}},
        // 255,128,0 -> 5,3,0; 42,43,213 -> 0,1,4.
        {"8 bits", 8, 2, {255, 128, 0, 42, 43, 213}, {5 * 36 + 3 * 6, 0 * 36 + 1 * 6 + 4}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A size of 1 cuts the multi-byte pixels apart, while the largest size passes both lines
        // of the first case in one call.
        for (std::size_t messageSize = 1; messageSize <= test.input.size(); ++messageSize) {
            EXPECT_EQ(Reduce(test.bits, test.width, test.input, messageSize), test.expected)
                << "messages of " << messageSize;
        }
    }
}

TEST(FixUpPalette, OnlyColourWithAPaletteIsReduced) {
    const struct {
        LONG method, samples, bits;
        bool applies;
    } cases[] = {{2, 3, 8, true},   {1, 3, 8, false}, {2, 1, 8, false},
                 {2, 3, 16, false}, {2, 3, 4, true},  {0, 3, 1, false}};
    for (const auto& test : cases) {
        EXPECT_EQ(FixUpPalette::Applies(test.method, test.samples, test.bits), test.applies)
            << test.method << "/" << test.samples << "/" << test.bits;
    }
    // Eight palette entries need only 3 bits, but indices are stored in 4, as the packed bytes of
    // the 1-bit case show.
    EXPECT_EQ(FixUpPalette::OutputBitsPerSample(1), 4);
    EXPECT_EQ(FixUpPalette::OutputBitsPerSample(8), 8);
    FixUpPalette palette;
    EXPECT_THROW(palette.Start(16, 10), LONG);
    EXPECT_THROW(palette.Start(8, 0), LONG);
}

}  // namespace
