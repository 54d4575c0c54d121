// 8-bit to 4-bit grey: two samples per byte, lines on byte boundaries, and the same output
// whatever the message split, including the last sample of the window.
#include <gtest/gtest.h>

#include <vector>

#include "fixup/transforms/FixUpEightToFour.h"
#include "IsisDefinitions.h"

namespace {

// Two lines of width 5: samples 0x10, 0x20, ... so that every high half is distinct.
const std::vector<BYTE> kTwoLinesOfFive = {0x1F, 0x2E, 0x3D, 0x4C, 0x5B,
                                           0x6A, 0x79, 0x88, 0x97, 0xA6};
const std::vector<BYTE> kExpected = {0x12, 0x34, 0x50, 0x67, 0x89, 0xA0};

TEST(FixUpEightToFour, WidthFiveGivesThreeBytesPerLineWhateverTheSplit) {
    for (std::size_t messageSize = 1; messageSize <= kTwoLinesOfFive.size(); ++messageSize) {
        SCOPED_TRACE(testing::Message() << "messages of " << messageSize);
        FixUpEightToFour converter;
        converter.Start(5);
        std::vector<BYTE> output;
        for (std::size_t start = 0; start < kTwoLinesOfFive.size(); start += messageSize) {
            const std::size_t end = std::min(kTwoLinesOfFive.size(), start + messageSize);
            converter.Convert(std::span(kTwoLinesOfFive).subspan(start, end - start), output);
        }
        converter.Finish(output);
        EXPECT_EQ(output, kExpected);
    }
}

TEST(FixUpEightToFour, PendingSampleAtWindowEndIsKept) {
    FixUpEightToFour converter;
    converter.Start(4);
    std::vector<BYTE> output;
    converter.Convert(std::vector<BYTE>{0xF0, 0x80, 0x40}, output);
    EXPECT_EQ(output, (std::vector<BYTE>{0xF8}));
    converter.Finish(output);
    EXPECT_EQ(output, (std::vector<BYTE>{0xF8, 0x40}));
}

TEST(FixUpEightToFour, RefusesEmptyWidth) {
    FixUpEightToFour converter;
    EXPECT_THROW(converter.Start(0), LONG);
}

}  // namespace
