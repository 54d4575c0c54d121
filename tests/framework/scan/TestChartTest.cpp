// The synthetic page: marks that tell orientation, scale and side apart, and line bytes in each
// mode that agree with the chart's pixels.
#include <gtest/gtest.h>

#include "TestChart.h"

namespace {

// Counts the black runs down the left column below the corner square.
int SideMarks(const TestChart& chart) {
    int runs = 0;
    bool inRun = false;
    const LONG limit = chart.MarkSize() * 8;
    for (LONG y = chart.MarkSize(); y < limit && y < chart.Height(); ++y) {
        if (y % chart.GridSpacing() == chart.GridSpacing() - 1) {
            continue;  // a grid line crosses the whole page
        }
        const bool black = chart.IsMark(0, y) && !chart.IsMark(chart.MarkSize(), y);
        runs += black && !inRun ? 1 : 0;
        inRun = black;
    }
    return runs;
}

TEST(TestChart, SideMarksCountTheSide) {
    for (const int side : {1, 2}) {
        const TestChart chart(800, 1100, 100, side);
        EXPECT_EQ(SideMarks(chart), side) << "side " << side;
    }
}

TEST(TestChart, CornerSquareOnlyTopLeft) {
    const TestChart chart(800, 1100, 100, 1);
    const LONG mark = chart.MarkSize();
    // A point inside each corner's square-sized area, off the grid lines.
    const struct {
        LONG x, y;
        bool black;
    } corners[] = {{mark / 2, mark / 2, true},
                   {800 - mark / 2, mark / 2, false},
                   {mark / 2 + 3, 1100 - mark / 2, false},
                   {800 - mark / 2, 1100 - mark / 2, false}};
    for (const auto& corner : corners) {
        EXPECT_EQ(chart.Grey(corner.x, corner.y) == 0, corner.black) << corner.x << "," << corner.y;
    }
}

TEST(TestChart, GridFollowsTheResolution) {
    for (const LONG resolution : {100, 200, 300}) {
        const TestChart chart(4 * resolution, 2 * resolution, resolution, 1);
        EXPECT_EQ(chart.Grey(resolution / 2 - 1, chart.Height() - 3), 0) << resolution;
        EXPECT_NE(chart.Grey(resolution / 2, chart.Height() - 3), 0) << resolution;
    }
}

TEST(TestChart, LineBytesAgreeWithPixels) {
    const TestChart chart(13, 40, 16, 2);
    for (LONG y = 0; y < chart.Height(); ++y) {
        const auto bitonal = chart.Line(TestChartMode::Bitonal, y);
        const auto grey = chart.Line(TestChartMode::Grey, y);
        const auto colour = chart.Line(TestChartMode::Colour, y);
        ASSERT_EQ(bitonal.size(), 2u);
        ASSERT_EQ(grey.size(), 13u);
        ASSERT_EQ(colour.size(), 39u);
        EXPECT_EQ(bitonal[1] & 0x07, 0) << "fill bits of line " << y;
        for (LONG x = 0; x < chart.Width(); ++x) {
            const bool black = (bitonal[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
            EXPECT_EQ(black, chart.IsMark(x, y)) << x << "," << y;
            EXPECT_EQ(grey[static_cast<std::size_t>(x)], chart.Grey(x, y));
            EXPECT_EQ(colour[static_cast<std::size_t>(3 * x + 2)], black ? 0 : 100);
        }
    }
}

}  // namespace
