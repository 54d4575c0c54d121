// The histogram: counts of 8-bit samples and of 12-bit values in 16-bit samples, and the text
// file of the counts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <numeric>
#include <string>

#include "image/CHistogram.h"
#include "TestMachine.h"

namespace {

using HistogramTest = TestMachine;

// Lines are 13 pixels wide but 16 bytes apart, so the buffer has 80 bytes of which 65 are pixels.
// The loop fills the padding as well, which lets the counts show whether it was skipped.
TEST_F(HistogramTest, EightBitCountsSumToThePixels) {
    CImageInfo image(13, 16, 5, 8, 1, PIXEL_ORDER);
    for (LONG index = 0; index < image.GetSize(); ++index) {
        image.GetPtr()[index] = static_cast<BYTE>(index % 7);
    }
    image.GetPtr()[13] = 200;  // padding: not counted
    CHistogram histogram;
    // A width of 0 takes the sample size from the image: 8 bits, hence 256 counters.
    DWORD* counts = histogram.Calculate(image, 0);
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(histogram.GetCount(), 256u);
    EXPECT_EQ(std::accumulate(counts, counts + 256, 0u), 13u * 5u);
    EXPECT_EQ(counts[200], 0u);
    // The multiples of 7 at 14, 63 and 77 fall into the padding and are missing from the nine.
    EXPECT_EQ(counts[0], 9u);  // bytes 0, 7, 21, 28, 35, 42, 49, 56, 70
}

TEST_F(HistogramTest, TwelveBitValuesComeFromSixteenBitSamples) {
    CImageInfo image(3, 1, 16, 1, PIXEL_ORDER);
    // Bits above the twelfth are dropped, so 0x1ABC counts as 0xABC and shares a counter with the
    // next pixel.
    image.SetWord(0, 0, 0x1ABC);
    image.SetWord(1, 0, 0x0ABC);
    image.SetWord(2, 0, 0x0001);
    CHistogram histogram;
    DWORD* counts = histogram.Calculate(image, 12);
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(histogram.GetCount(), 4096u);
    EXPECT_EQ(counts[0xABC], 2u);
    EXPECT_EQ(counts[1], 1u);
}

TEST_F(HistogramTest, OneBitImagesCountNothing) {
    CImageInfo image(16, 2, 1, 1, PIXEL_ORDER);
    std::memset(image.GetPtr(), 0xFF, static_cast<size_t>(image.GetSize()));
    CHistogram histogram;
    DWORD* counts = histogram.Calculate(image, 0);
    // The counters exist even for a layout that is not counted; they are simply all zero.
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(std::accumulate(counts, counts + histogram.GetCount(), 0u), 0u);
}

TEST_F(HistogramTest, NarrowCountersLeaveOutValuesTheyCannotHold) {
    CImageInfo image(4, 1, 8, 1, PIXEL_ORDER);
    const BYTE values[] = {3, 15, 16, 255};
    std::memcpy(image.GetPtr(), values, 4);
    CHistogram histogram;
    // Four bits give 16 counters. Unlike the 12-bit case, larger values are not masked: 16 would
    // otherwise land on counter 0, and the sum would be 4 instead of 2.
    DWORD* counts = histogram.Calculate(image, 4);
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ(histogram.GetCount(), 16u);
    EXPECT_EQ(counts[3], 1u);
    EXPECT_EQ(counts[15], 1u);
    EXPECT_EQ(std::accumulate(counts, counts + 16, 0u), 2u);
}

TEST_F(HistogramTest, SaveWritesOneLinePerCounter) {
    CHistogram histogram(8);
    histogram.GetData()[1] = 42;
    histogram.Save("C:\\histogram.txt");
    std::ifstream file(Host("C:\\histogram.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines[0], "0");
    EXPECT_EQ(lines[1], "42");

    DWORD copied[4] = {9, 9, 9, 9};
    // The size is in bytes: 8 bytes are two counters, so the third element keeps its 9.
    histogram.CopyTo(copied, 8);
    EXPECT_EQ(copied[1], 42u);
    EXPECT_EQ(copied[2], 9u);
}

TEST_F(HistogramTest, WidthsThatCannotBeCountedGiveNoCounters) {
    CHistogram histogram;
    // Both a width that is too large and a negative one give null, and the counter count stays 0.
    EXPECT_EQ(histogram.Create(40, false), nullptr);
    EXPECT_EQ(histogram.GetCount(), 0u);
    EXPECT_EQ(histogram.Create(-3, false), nullptr);
}

}  // namespace
