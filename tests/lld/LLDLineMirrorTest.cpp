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
    }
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
