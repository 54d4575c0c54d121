// The image territory's arithmetic: a rectangle clipped to its bound (never to a negative size),
// the territory's rectangles and back, and values beyond a territory word refused.
#include <gtest/gtest.h>

#include <cstdint>

#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "scanflow/ScanTerritory.h"

namespace {

using ScanField::EdgeRect;

bool Same(const EdgeRect& a, const EdgeRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ScanTerritoryClip, ARectangleIsHeldInsideItsBoundAndNeverTurnsNegative) {
    struct Case {
        const char* name;
        EdgeRect rect;
        EdgeRect bound;
        EdgeRect expected;
    };
    for (const Case& c : {
             Case{"inside", {10, 20, 100, 200}, {0, -118, 2551, 4318}, {10, 20, 100, 200}},
             Case{"cut on every side",
                  {-50, -200, 3000, 5000},
                  {0, -118, 2551, 4318},
                  {0, -118, 2551, 4318}},
             // Wholly right of and below the bound: empty at its left and top edges.
             Case{
                 "outside", {3000, 5000, 3500, 5500}, {0, 0, 2551, 4318}, {3000, 5000, 3000, 5000}},
         }) {
        SCOPED_TRACE(c.name);
        EdgeRect rect = c.rect;
        ScanField::ClipToBound(rect, c.bound);
        EXPECT_TRUE(Same(rect, c.expected))
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
}

TEST(ScanTerritoryWords, TheRectanglesOfATerritoryComeBackAsItsWords) {
    const ImageTerritory territory{-118, 0, 1436, 3300, 557, -59, 1436, 3418, 0};
    EXPECT_TRUE(Same(ScanField::ImageAreaRect(territory), {-118, 0, 1318, 3300}));
    EXPECT_TRUE(Same(ScanField::TrueAreaRect(territory), {557, -59, 1993, 3359}));
    ImageTerritory back{};
    ScanField::StoreRects(back, ScanField::ImageAreaRect(territory),
                          ScanField::TrueAreaRect(territory));
    EXPECT_EQ(back.ImageWidthPLUS, 1436);
    EXPECT_EQ(back.TrueImageLengthPLUS, 3418);
    EXPECT_EQ(back.TrueImageYPositionPLUS, -59);
    // A size beyond a 32-bit word is refused, not wrapped.
    ExpectIsisFailure(PIX_ERR_PARAM, [&] {
        ScanField::StoreRects(back, {0, 0, std::int64_t{1} << 32, 10}, {0, 0, 1, 1});
    });
    EXPECT_EQ(ScanField::Checked(-2147483648LL), INT32_MIN);
}

}  // namespace
