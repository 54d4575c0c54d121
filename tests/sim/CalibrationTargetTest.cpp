// The reference sheet between the home sensor and the glass, as a flatbed scan from the lock
// position sees it: the dark leading mark 300 units past the lock position (line 150 at 600
// dpi), the dark side band from sensor column 10400, white elsewhere, dark with the lamp off,
// plain white without the sheet, and the glass's first row where it always was.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CalibrationTarget.h"
#include "ScanGeometry.h"
#include "SheetImage.h"

namespace tovex::test {
namespace {

// An 8-bit grey scan at 600 dpi across the whole sensor, its first row at the lock position.
sim::ScanGeometry EdgeScan() {
    sim::ScanGeometry g;
    g.bits = 8;
    g.channels = 1;
    g.windowPixels = 5400;
    g.xDpi = 600;
    g.yDpi = 600;
    g.flatbed = true;
    g.firstPixel = 0;
    g.firstRow = (1280 - 1630) * 600 / 1200;
    return g;
}

std::vector<std::uint8_t> Line(const sim::ScanGeometry& g, std::uint64_t line) {
    static const sim::TestChart chart(1, sim::TestChart::Side::Front);
    std::vector<std::uint8_t> out(g.LineBytes());
    g.RenderLine(chart, nullptr, sim::ScanGeometry::kGlassWidth, sim::ScanGeometry::kGlassLength,
                 line, out);
    return out;
}

TEST(CalibrationTarget, MarksWhereTheHostLooksForThem) {
    const sim::ScanGeometry g = EdgeScan();
    const auto before = Line(g, 149);
    const auto mark = Line(g, 150);
    // Down the centre column the mark begins at line 150 and lasts to the glass (line 175).
    EXPECT_GT(before[2700], 200);
    EXPECT_LT(mark[2700], 55);
    EXPECT_LT(Line(g, 174)[2700], 55);
    // Its side borders (pixels 1800 and 3479 at 600 dpi) have their middle at 2639.
    EXPECT_GT(mark[1799], 200);
    EXPECT_LT(mark[1800], 55);
    EXPECT_LT(mark[3479], 55);
    EXPECT_GT(mark[3480], 200);
    // The side band on line 22, right of the centre, from pixel 5200.
    const auto side = Line(g, 22);
    EXPECT_GT(side[5199], 200);
    EXPECT_LT(side[5200], 55);
    EXPECT_LT(side[5399], 55);
}

TEST(CalibrationTarget, LampOffReadsDarkAndARemovedSheetWhite) {
    sim::ScanGeometry unlit = EdgeScan();
    unlit.lampLit = false;
    for (std::uint64_t line : {0u, 22u, 150u}) {
        const auto dark = Line(unlit, line);
        EXPECT_LT(*std::max_element(dark.begin(), dark.end()), 8) << line;
    }
    sim::ScanGeometry removed = EdgeScan();
    removed.targetPresent = false;
    for (std::uint64_t line : {22u, 150u}) {
        const auto white = Line(removed, line);
        EXPECT_GT(*std::min_element(white.begin(), white.end()), 200) << line;
    }
}

// The glass still begins 1630 units from home: line 175 is the chart's first row, turned round.
// The window from sensor pixel 0 ends 288 pixels past the glass's 5112, so its last pixel reads
// glass pixel 288 and its first 576 pixels lie beyond the glass's right edge (white).
TEST(CalibrationTarget, GlassBeginsAfterTheSheet) {
    const sim::ScanGeometry g = EdgeScan();
    ASSERT_EQ(g.FlatbedLeft(), 288);
    const sim::TestChart chart(1, sim::TestChart::Side::Front);
    const auto first = Line(g, 175);
    for (std::uint32_t p : {0u, 100u, 575u})
        EXPECT_EQ(first[p], 255) << p;
    for (std::uint32_t p : {576u, 2000u, 5399u})
        EXPECT_EQ(first[p], sim::Grey8(chart.Pixel(288 + 5399 - p, 0, 600, 600))) << p;
    EXPECT_NE(Line(g, 174)[2000], first[2000]);
}

}  // namespace
}  // namespace tovex::test
