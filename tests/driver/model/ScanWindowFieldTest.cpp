// The Tovex's scan field: the margin in pixels (requantised to the scan resolution), the paper
// path and the centring of a page in it, the placement of a requested area on the page (moved,
// never cut), the window's limits and the flatbed's finishing of a territory.
#include <gtest/gtest.h>

#include "IsisErrorCodes.h"
#include "MakerDriverTestSupport.h"
#include "model/ScanWindowField.h"
#include "scanflow/TransferPlan.h"

namespace {

using VobScanField::PixelArea;
using VobScanField::RationalArea;
using VobScanField::WindowEdges;

TEST(VobScanFieldMargin, MillimetresBecomePixelsQuantisedToTheScanResolution) {
    struct Case {
        LONG marginMm;
        LONG resolution;
        LONG resolution2;
        LONG pixels;
    };
    for (const Case& c :
         {Case{5, 300, 0, 59}, Case{5, 1200, 200, 234}, Case{5, 1200, 0, 236}, Case{0, 300, 0, 0},
          Case{0, 1200, 200, 0}, Case{10, 300, 300, 118}, Case{-5, 300, 0, -59}}) {
        SCOPED_TRACE(testing::Message()
                     << c.marginMm << " mm at " << c.resolution << "/" << c.resolution2);
        EXPECT_EQ(VobScanField::MarginPixels(c.marginMm, SDKRatC(c.resolution), c.resolution2),
                  c.pixels);
    }
}

TEST(VobScanFieldPath, APageNarrowerThanThePaperPathIsCentred) {
    const SDKRatC path = VobScanField::PaperPathInches(1200);
    EXPECT_EQ(path, SDKRatC(2041, 240));
    // A 4-inch page at 300 dpi: (2551.25 - 1200) / 2, truncated.
    EXPECT_EQ(VobScanField::CentringOffset(path, SDKRatC(300), 1200), 675);
    // The whole path: no shift; a wider page: a shift to the left.
    EXPECT_EQ(VobScanField::CentringOffset(path, SDKRatC(1200), 10205), 0);
    EXPECT_EQ(VobScanField::CentringOffset(path, SDKRatC(300), 3000), -224);
    ExpectIsisFailure(PIX_ERR_BAD_BASIC_RESOLUTION, [] { VobScanField::PaperPathInches(0); });
}

TEST(VobScanFieldPlacement, AnAreaIsMovedOntoThePageNeverCutAndKeptAtItsMinimum) {
    struct Case {
        const char* name;
        RationalArea area;
        SDKRatC minimum;
        PixelArea pixels;  // at 300 dpi on an 8.5 by 11 inch page
    };
    const SDKRatC half(1, 2);
    for (const Case& c : {
             Case{"inside", {1, 2, 3, 4}, 0, {300, 600, 900, 1200}},
             Case{"past the right edge", {7, 1, 3, 2}, 0, {1650, 300, 900, 600}},
             Case{"past the bottom", {0, 10, 2, 3}, 0, {0, 2400, 600, 900}},
             Case{"wider than the page", {1, 0, 10, 2}, 0, {0, 0, 3000, 600}},
             Case{"before the page", {-1, -1, 2, 2}, 0, {0, 0, 600, 600}},
             Case{"below the minimum",
                  {1, 1, SDKRatC(1, 10), SDKRatC(1, 10)},
                  half,
                  {300, 300, 150, 150}},
             Case{"past the last minimum place",
                  {SDKRatC(42, 5), 0, SDKRatC(1, 5), 1},
                  half,
                  {2400, 0, 150, 300}},
         }) {
        SCOPED_TRACE(c.name);
        const PixelArea placed = VobScanField::PlaceOnPage(c.area, SDKRatC(17, 2), SDKRatC(11),
                                                           c.minimum, c.minimum, SDKRatC(300));
        EXPECT_EQ(placed.x, c.pixels.x);
        EXPECT_EQ(placed.y, c.pixels.y);
        EXPECT_EQ(placed.width, c.pixels.width);
        EXPECT_EQ(placed.length, c.pixels.length);
    }
}

TEST(VobScanFieldWindow, TheMarginWidensAllSidesInsideThePaperPath) {
    struct Case {
        const char* name;
        PixelArea area;
        LONG margin;
        LONG offset;
        LONG minimum;
        WindowEdges window;
    };
    for (const Case& c : {
             // Four inches at 300 dpi with 5 mm, centred: the top may lie above 0.
             Case{"centred with margins", {0, 0, 1200, 1500}, 59, 675, 0, {616, -59, 1934, 1559}},
             Case{"cut at the path's end", {0, 0, 3000, 600}, 0, -224, 0, {0, 0, 2551, 600}},
             Case{"never left of 0", {0, 0, 600, 600}, 59, 0, 0, {0, -59, 659, 659}},
             Case{"raised to the minimum", {100, 100, 10, 10}, 0, 0, 64, {100, 100, 164, 164}},
         }) {
        SCOPED_TRACE(c.name);
        const WindowEdges edges =
            VobScanField::MakeWindow(c.area, c.margin, c.offset, 2551, c.minimum, c.minimum);
        EXPECT_EQ(edges.x0, c.window.x0);
        EXPECT_EQ(edges.y0, c.window.y0);
        EXPECT_EQ(edges.x1, c.window.x1);
        EXPECT_EQ(edges.y1, c.window.y1);
    }
}

TEST(VobScanFieldFlatbed, AnOvershootBeforeTheOriginComesOffBothSides) {
    ImageTerritory territory{0, 0, 3000, 3400, -20, -10, 1000, 1400, 0};
    VobScanField::TrimForFlatbed(territory, 2551, 3300);
    EXPECT_EQ(territory.TrueImageXPositionPLUS, 0);
    EXPECT_EQ(territory.TrueImageWidthPLUS, 960);
    EXPECT_EQ(territory.ImageWidthPLUS, 960);
    EXPECT_EQ(territory.TrueImageYPositionPLUS, 0);
    EXPECT_EQ(territory.TrueImageLengthPLUS, 1380);
    EXPECT_EQ(territory.ImageLengthPLUS, 1380);
    // Inside the page: only the scanner's window limits the image area.
    ImageTerritory inside{0, 0, 3000, 3400, 10, 10, 1000, 1400, 0};
    VobScanField::TrimForFlatbed(inside, 2551, 3300);
    EXPECT_EQ(inside.TrueImageXPositionPLUS, 10);
    EXPECT_EQ(inside.TrueImageWidthPLUS, 1000);
    EXPECT_EQ(inside.ImageWidthPLUS, 2551);
    EXPECT_EQ(inside.ImageLengthPLUS, 3300);
    // An overshoot beyond half the size leaves an empty area, never a negative one.
    ImageTerritory beyond{0, 0, 3000, 3400, -2000, -900, 1000, 1400, 0};
    VobScanField::TrimForFlatbed(beyond, 2551, 3300);
    EXPECT_EQ(beyond.TrueImageWidthPLUS, 0);
    EXPECT_EQ(beyond.ImageWidthPLUS, 0);
    EXPECT_EQ(beyond.TrueImageLengthPLUS, 0);
}

TEST(VobScanFieldDetected, ADetectedAreaIsScaledFromItsOwnResolution) {
    const SideScanArea side{30, 60, 2400, 3000, true, 300, 150, false};
    const VobScanField::PixelArea area = VobScanField::DetectedAreaAt(side, 1200);
    EXPECT_EQ(area.x, 120);
    EXPECT_EQ(area.y, 480);
    EXPECT_EQ(area.width, 9600);
    EXPECT_EQ(area.length, 24000);
    // Values whose products leave 32 bits are scaled in 64.
    const SideScanArea large{0, 0, 2000000000, 1, true, 2000000000, 1, false};
    EXPECT_EQ(VobScanField::DetectedAreaAt(large, 1200).width, 1200);
    ExpectIsisFailure(PIX_ERR_PARAM, [] {
        VobScanField::DetectedAreaAt(SideScanArea{0, 0, 10, 10, true, 0, 300, false}, 300);
    });
}

}  // namespace
