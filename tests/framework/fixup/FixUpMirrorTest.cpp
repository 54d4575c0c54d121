// Mirroring and narrowing of lines at every supported pixel size, lines split across messages,
// and the refusal of widths and pixel sizes the fix-up cannot serve.
#include <gtest/gtest.h>

#include <vector>

#include "fixup/transforms/FixUpMirror.h"
#include "IsisDefinitions.h"

namespace {

struct MirrorCase {
    const char* name;
    LONG bitsPerPixel, width, newWidth;
    bool mirror;
    std::vector<BYTE> input;  // whole lines
    std::vector<BYTE> expected;
};

TEST(FixUpMirror, LinesByPixelSize) {
    const MirrorCase cases[] = {
        {"1 bit mirrored", 1, 16, 0, true, {0x80, 0x03, 0x01, 0xC0}, {0xC0, 0x01, 0x03, 0x80}},
        {"4 bits mirrored", 4, 4, 0, true, {0x12, 0x34}, {0x43, 0x21}},
        {"8 bits mirrored", 8, 3, 0, true, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"24 bits mirrored", 24, 2, 0, true, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
        {"8 bits narrowed", 8, 4, 2, false, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 5, 6}},
        {"8 bits mirrored and narrowed",
         8,
         4,
         3,
         true,
         {1, 2, 3, 4, 5, 6, 7, 8},
         {4, 3, 2, 8, 7, 6}},
        {"24 bits narrowed", 24, 2, 1, false, {1, 2, 3, 4, 5, 6}, {1, 2, 3}},
        {"same width copies", 8, 2, 2, false, {9, 8, 7, 6}, {9, 8, 7, 6}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (std::size_t messageSize = 1; messageSize <= test.input.size(); ++messageSize) {
            FixUpMirror mirror;
            mirror.Start(test.bitsPerPixel, test.width, test.newWidth, test.mirror);
            std::vector<BYTE> output;
            for (std::size_t start = 0; start < test.input.size(); start += messageSize) {
                const std::size_t end = std::min(test.input.size(), start + messageSize);
                mirror.Convert(std::span(test.input).subspan(start, end - start), output);
            }
            EXPECT_EQ(output, test.expected) << "messages of " << messageSize;
        }
    }
}

TEST(FixUpMirror, RefusesWiderLinesAndUnknownPixelSizes) {
    const struct {
        LONG bitsPerPixel, width, newWidth;
    } cases[] = {{8, 10, 11},
                 {1, 8, 9},
                 {12, 10, 0},
                 {16, 10, 0},
                 {8, 0, 0},
                 {8, 10, -1},
                 // 3 bytes a pixel beyond 32 bits: the count wrapped, and the narrower line
                 // then came out longer than the line it reads.
                 {24, 0x55555556, 0x55555555}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << test.bitsPerPixel << " bits, " << test.width << " to " << test.newWidth);
        FixUpMirror mirror;
        EXPECT_THROW(mirror.Start(test.bitsPerPixel, test.width, test.newWidth, true), LONG);
    }
}

}  // namespace
