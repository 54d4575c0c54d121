// The bit and byte helpers: bit strings are most significant bit first; shifts bring in zeros;
// mirrors reverse whole runs; null pointers and zero counts leave memory alone.
#include <gtest/gtest.h>

#include <vector>

#include "buffers/BitHelpers.h"
#include "buffers/ByteHelpers.h"

namespace {

using Bytes = std::vector<BYTE>;

// A positive count moves the run towards its last byte, a negative one towards its first, so -3 on
// 0x8101 gives 0x0808 and 3 gives 0x1020.
struct ShiftCase {
    Bytes input;
    LONG bits;
    Bytes expected;
};

TEST(BitHelpers, ShiftBitsMovesTheWholeRunAndBringsInZeros) {
    // The counts cover shifts inside a byte, over whole bytes and past the end. A shift by 12 is
    // one byte plus four bits, which takes 0xFF from byte 0 to the halves of bytes 1 and 2. A
    // count of 16 or more on two bytes leaves only zeros.
    const ShiftCase cases[] = {
        {{0x81, 0x01}, -3, {0x08, 0x08}},
        {{0x81, 0x01}, 3, {0x10, 0x20}},
        {{0xFF, 0x00, 0x00}, 12, {0x00, 0x0F, 0xF0}},
        {{0x00, 0x0F, 0xF0}, -12, {0xFF, 0x00, 0x00}},
        {{0xAB, 0xCD}, 8, {0x00, 0xAB}},
        {{0xAB, 0xCD}, -16, {0x00, 0x00}},
        {{0xAB, 0xCD}, 40, {0x00, 0x00}},
    };
    for (const auto& shift : cases) {
        Bytes bytes = shift.input;
        ShiftBits(bytes.data(), shift.bits, bytes.size());
        EXPECT_EQ(bytes, shift.expected) << "shift by " << shift.bits;
    }
}

TEST(BitHelpers, MirrorBitsReversesTheBitOrderOfTheRun) {
    // The whole run is mirrored, so bytes change places as well as bits: 0x1234 is 0001 0010 0011
    // 0100, which read backwards is 0x2C48. The run 0x0180 reads the same both ways.
    const std::pair<Bytes, Bytes> cases[] = {
        {{0x01, 0x80}, {0x01, 0x80}},
        {{0x12, 0x34}, {0x2C, 0x48}},
        {{0xF0}, {0x0F}},
    };
    for (const auto& [input, expected] : cases) {
        Bytes bytes = input;
        MirrorBits(bytes.data(), bytes.size());
        EXPECT_EQ(bytes, expected);
    }
}

TEST(BitHelpers, BitRunsSetAndClearExactlyTheirBits) {
    Bytes bytes(2, 0x00);
    // The arguments are first bit, then count. Bits 6 to 9 are the low two of byte 0 and the high
    // two of byte 1, giving 0x03 and 0xC0.
    SetBitRun(bytes.data(), 6, 4);
    EXPECT_EQ(bytes, (Bytes{0x03, 0xC0}));
    // Setting bits 1 and 2 adds 0x60 and must keep the 0x03 set before, hence 0x63.
    SetBitRun(bytes.data(), 1, 2);
    EXPECT_EQ(bytes, (Bytes{0x63, 0xC0}));

    Bytes full(3, 0xFF);
    // Bits 3 to 20 go: the top three bits of byte 0 and the low three of byte 2 lie outside the
    // run and stay set.
    ClearBitRun(full.data(), 3, 18);
    EXPECT_EQ(full, (Bytes{0xE0, 0x00, 0x07}));
}

TEST(BitHelpers, CountBitsCountsOnlyTheFirstBits) {
    const Bytes bytes{0xFF, 0xFF, 0xFF};
    EXPECT_EQ(CountBits(bytes.data(), 12), 12u);
    EXPECT_EQ(CountBits(bytes.data(), 1), 1u);
    const Bytes pattern{0xA5, 0xF0};
    // 0xA5 has four bits set and the upper half of 0xF0 has four more.
    EXPECT_EQ(CountBits(pattern.data(), 12), 8u);
    EXPECT_EQ(CountBits(nullptr, 12), 0u);
}

TEST(BitHelpers, CopyBitsFromPlacesEveryBitAtItsOffset) {
    const Bytes source{0b10010000};
    Bytes target(2, 0xFF);
    // The source bits 1001 land on target bits 6 to 9, across the byte border. The target starts
    // as all ones so that the copied zeros show: 0xFE, then 0x7F.
    CopyBitsFrom(target.data(), 6, source.data(), 0, 4);
    EXPECT_EQ(target, (Bytes{0xFE, 0x7F}));
    Bytes other(1, 0x00);
    CopyBitsFrom(other.data(), 0, source.data(), 2, 2);
    EXPECT_EQ(other, (Bytes{0b01000000}));
}

TEST(BitHelpers, ShiftLinesLeftShiftsEachLineOnItsOwn) {
    Bytes lines{0x0F, 0xF0, 0x01, 0x80};
    // The shift is four bits on two lines of two bytes: 0x0FF0 becomes 0xFF00 and 0x0180 becomes
    // 0x1800.
    ShiftLinesLeft(lines.data(), 4, 2, 2);
    EXPECT_EQ(lines, (Bytes{0xFF, 0x00, 0x18, 0x00}));
}

TEST(BitHelpers, FlipBitImageReversesLinesAndTheBitsOfEachByte) {
    Bytes image{0x80, 0x01, 0x0F, 0xF0};
    // With lines of two bytes, the second line comes first and each byte keeps its column. Only
    // its bits turn round, so 0x0F 0xF0 becomes 0xF0 0x0F.
    FlipBitImage(image.data(), image.size(), 2);
    EXPECT_EQ(image, (Bytes{0xF0, 0x0F, 0x01, 0x80}));
}

TEST(ByteHelpers, ShiftBytesMovesAndZeroFills) {
    Bytes right{1, 2, 3, 4};
    ShiftBytes(right.data(), 1, right.size());
    EXPECT_EQ(right, (Bytes{0, 1, 2, 3}));
    Bytes left{1, 2, 3, 4};
    ShiftBytes(left.data(), -3, left.size());
    EXPECT_EQ(left, (Bytes{4, 0, 0, 0}));
    Bytes beyond{1, 2};
    // A distance longer than the run clears it instead of reaching outside it.
    ShiftBytes(beyond.data(), 9, beyond.size());
    EXPECT_EQ(beyond, (Bytes{0, 0}));
}

TEST(ByteHelpers, ReversalsKeepWholeUnits) {
    Bytes pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Only whole triples change places, and the bytes inside a triple keep their order. The tenth
    // byte is no full pixel and stays where it is.
    ReversePixels3(pixels.data(), pixels.size());
    EXPECT_EQ(pixels, (Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3, 10}));
    Bytes words{1, 2, 3, 4, 5};
    SwapWordBytes(words.data(), words.size());
    EXPECT_EQ(words, (Bytes{2, 1, 4, 3, 5}));
    Bytes lines{1, 2, 3, 4, 5, 6, 7};
    // The bytes are reversed inside each line of three, while the lines keep their order. The
    // seventh byte belongs to no whole line and is left alone.
    ReverseLines(lines.data(), lines.size(), 3);
    EXPECT_EQ(lines, (Bytes{3, 2, 1, 6, 5, 4, 7}));
}

TEST(ByteHelpers, InversionCoversWordsAndTheRest) {
    // Five bytes make one 32-bit word and one byte over, so both parts of the run are checked.
    const Bytes source{0x00, 0x0F, 0xF0, 0xFF, 0x55};
    Bytes copy(5, 0x00);
    CopyInverted(copy.data(), source.data(), source.size());
    EXPECT_EQ(copy, (Bytes{0xFF, 0xF0, 0x0F, 0x00, 0xAA}));
    InvertBytes(copy.data(), copy.size());
    EXPECT_EQ(copy, source);
}

TEST(ByteHelpers, CombinationsAndMasks) {
    Bytes target{0xF0, 0x0F, 0xFF};
    const Bytes mask{0x3C, 0x3C, 0x3C};
    AndBytes(target.data(), mask.data(), 3);
    EXPECT_EQ(target, (Bytes{0x30, 0x0C, 0x3C}));
    XorBytes(target.data(), mask.data(), 3);
    EXPECT_EQ(target, (Bytes{0x0C, 0x30, 0x00}));
    // The count of 2 keeps the third byte at 0x00, where the mask would have made it 0x3C.
    OrBytes(target.data(), mask.data(), 2);
    EXPECT_EQ(target, (Bytes{0x3C, 0x3C, 0x00}));

    Bytes cleared{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // One mask bit stands for one data byte, highest bit first: bits 0 and 2 clear the values 1
    // and 3. The ninth data byte needs the first bit of a second mask byte.
    const Bytes clearBits{0b10100000, 0b10000000};
    ClearMaskedBytes(cleared.data(), clearBits.data(), cleared.size());
    EXPECT_EQ(cleared, (Bytes{0, 2, 0, 4, 5, 6, 7, 8, 0}));
}

TEST(ByteHelpers, NullArgumentsLeaveMemoryAlone) {
    Bytes bytes{1, 2, 3};
    // The copy reports the bytes it moved, so a null on either side gives 0.
    EXPECT_EQ(SafeCopyMemory(nullptr, bytes.data(), 3), 0u);
    EXPECT_EQ(SafeCopyMemory(bytes.data(), nullptr, 3), 0u);
    SafeMemMove(bytes.data(), nullptr, 3);
    AndBytes(bytes.data(), nullptr, 3);
    ShiftBits(nullptr, 3, 3);
    MirrorBits(nullptr, 3);
    EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
}

}  // namespace
