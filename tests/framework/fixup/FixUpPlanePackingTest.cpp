// Line-planar colour packed into pixel order: 8-bit and 1-bit samples, plane lines with
// alignment pad bytes, and any message split.
#include <gtest/gtest.h>

#include <vector>

#include "fixup/transforms/FixUpPlanePacking.h"
#include "IsisDefinitions.h"

namespace {

TEST(FixUpPlanePacking, PacksPlanesIntoPixels) {
    const struct {
        const char* name;
        LONG bits, width;
        DWORD alignment;
        std::vector<BYTE> input;
        std::vector<BYTE> expected;
    } cases[] = {
        {"8 bits",
         8,
         2,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {1, 3, 5, 2, 4, 6, 7, 9, 11, 8, 10, 12}},
        {"8 bits with pad",
         8,
         3,
         4,
         {1, 2, 3, 0xEE, 4, 5, 6, 0xEE, 7, 8, 9, 0xEE},
         {1, 4, 7, 2, 5, 8, 3, 6, 9}},
        // Red 10, green 01, blue 11: pixel 0 = 1 0 1, pixel 1 = 0 1 1 -> 101011 then fill.
        {"1 bit", 1, 2, 1, {0x80, 0x40, 0xC0}, {0xAC}},
        // 4-bit samples: red A,B green C,D blue E,F -> A C E B D F.
        {"4 bits", 4, 2, 1, {0xAB, 0xCD, 0xEF}, {0xAC, 0xEB, 0xDF}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (std::size_t messageSize = 1; messageSize <= test.input.size(); ++messageSize) {
            FixUpPlanePacking packing;
            packing.Start(test.bits, test.width, test.alignment);
            std::vector<BYTE> output;
            for (std::size_t start = 0; start < test.input.size(); start += messageSize) {
                const std::size_t end = std::min(test.input.size(), start + messageSize);
                packing.Convert(std::span(test.input).subspan(start, end - start), output);
            }
            EXPECT_EQ(output, test.expected) << "messages of " << messageSize;
        }
    }
}

TEST(FixUpPlanePacking, RefusesImpossibleGeometry) {
    FixUpPlanePacking packing;
    EXPECT_THROW(packing.Start(0, 10, 1), LONG);
    EXPECT_THROW(packing.Start(17, 10, 1), LONG);
    EXPECT_THROW(packing.Start(8, 0, 1), LONG);
}

// Widths whose plane or pixel line has more bits than 32 bits can count: the count once wrapped
// to a few bytes, and the packing then wrote a whole window's width of pixels into them.
TEST(FixUpPlanePacking, RefusesLinesBeyondThirtyTwoBits) {
    const struct {
        LONG bits, width;
        DWORD alignment;
    } cases[] = {
        {8, 0x20000000, 1},   // 2^32 bits in a plane line wrap to none
        {16, 0x7FFFFFFF, 4},  // so do the plane line's bits here
        {1, 0x7FFFFFFF, 1},   // the plane line fits, the pixel line's 3 * width bits do not
    };
    for (const auto& c : cases) {
        FixUpPlanePacking packing;
        try {
            packing.Start(c.bits, c.width, c.alignment);
            ADD_FAILURE() << c.width << " pixels of " << c.bits << " bits were taken, lines of "
                          << packing.InputPlaneLineBytes() << " and " << packing.OutputLineBytes()
                          << " bytes";
        } catch (LONG code) {
            EXPECT_EQ(code, PIX_ERR_PARAM) << c.width << " pixels of " << c.bits << " bits";
        }
    }
}

}  // namespace
