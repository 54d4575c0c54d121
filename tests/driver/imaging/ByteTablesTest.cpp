// The byte, bit and line routines: bit runs across byte boundaries (most significant bit
// first), byte repetition, whole powers, and line de-interleaving of bytes and
// 16-bit samples.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/utilities/ByteTables.h"

namespace {

TEST(ByteTables, BitRunsCrossByteBoundaries) {
    std::vector<BYTE> bits(4, 0);
    SetBitRun(bits.data(), 5, 20);  // bits 5-7, 8-23, 24
    EXPECT_EQ(bits, (std::vector<BYTE>{0x07, 0xFF, 0xFF, 0x80}));
    std::vector<BYTE> copy(3, 0xFF);
    const BYTE source[] = {0xA5, 0x0F};
    CopyBitRun(copy.data(), 4, source, 12);
    EXPECT_EQ(copy, (std::vector<BYTE>{0xFA, 0x50, 0xFF}));
}

TEST(ByteTables, RepeatAndPower) {
    const BYTE in[] = {1, 2};
    BYTE out[6] = {};
    RepeatBytes(out, in, 2, 3);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(IntPower(2, 12), 4096);
    EXPECT_EQ(IntPower(7, 0), 1);
}

TEST(ByteTables, LinesAreDeinterleaved) {
    std::vector<BYTE> lines = {0, 10, 1, 11, 2, 12, 5, 15, 6, 16, 7, 17};
    ASSERT_TRUE(DeinterleaveLines8(lines.data(), 6, 2));
    EXPECT_EQ(lines, (std::vector<BYTE>{0, 1, 2, 10, 11, 12, 5, 6, 7, 15, 16, 17}));
    std::vector<WORD> samples = {100, 200, 101, 201};
    ASSERT_TRUE(DeinterleaveLines16(samples.data(), 4, 1));
    EXPECT_EQ(samples, (std::vector<WORD>{100, 101, 200, 201}));
}

}  // namespace
