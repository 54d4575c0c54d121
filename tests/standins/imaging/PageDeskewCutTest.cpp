// The deskew's cut of the sheet on a straightened page: the line along an edge where backing and
// paper meet in a saw-tooth (the straightened edge of a sheet whose pixels the turn shared out)
// stays outside the cut, so that no dark sliver is left along the cut page; a whole line of paper
// stays inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "PageDeskew.h"
#include "support/ParameterNames.h"

namespace {

using tovex::test::PrintTitle;
using tovex::test::TitleName;

constexpr std::int32_t kWidth = 200, kHeight = 160;
constexpr std::int32_t kLeft = 40, kTop = 30, kSheetWidth = 120, kSheetHeight = 100;

struct CutCase {
    const char* title;
    // Of each five pixels of the line above the sheet and of the column right of it, this many
    // are paper (the rest backing).
    int paperOfFive;
    bool lineInside;
};

void PrintTo(const CutCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class StraightenedSheetCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(StraightenedSheetCut, LeavesTheSawToothEdgeOutside) {
    const CutCase& c = GetParam();
    // A straight sheet on the black backing, and next to its top and right edges a line that is
    // partly paper.
    std::vector<std::uint8_t> page(std::size_t{kWidth} * kHeight, 0);
    auto set = [&](std::int32_t x, std::int32_t y) { page[std::size_t(y) * kWidth + x] = 255; };
    for (std::int32_t y = kTop; y < kTop + kSheetHeight; ++y)
        for (std::int32_t x = kLeft; x < kLeft + kSheetWidth; ++x)
            set(x, y);
    for (std::int32_t x = kLeft; x < kLeft + kSheetWidth; ++x)
        if (x % 5 < c.paperOfFive)
            set(x, kTop - 1);
    for (std::int32_t y = kTop; y < kTop + kSheetHeight; ++y)
        if (y % 5 < c.paperOfFive)
            set(kLeft + kSheetWidth, y);
    std::vector<std::uint8_t> straight(page.size());
    const tovex::imaging::Raster in{page.data(), kWidth, kWidth, kHeight, 8};
    const tovex::imaging::Raster out{straight.data(), kWidth, kWidth, kHeight, 8};
    tovex::imaging::DeskewOutcome outcome;
    ASSERT_EQ(tovex::imaging::DeskewPage(in, out, 128, false, &outcome),
              tovex::imaging::kDeskewDone);
    // Too small an angle to turn the page by (under a thousandth of a radian): it is copied.
    ASSERT_LT(std::fabs(outcome.slant), 0.05);
    const std::int32_t extra = c.lineInside ? 1 : 0;
    EXPECT_EQ(outcome.sheetX, kLeft);
    EXPECT_EQ(outcome.sheetY, kTop - extra);
    EXPECT_EQ(outcome.sheetWidth, kSheetWidth + extra);
    EXPECT_EQ(outcome.sheetHeight, kSheetHeight + extra);
}

INSTANTIATE_TEST_SUITE_P(Lines, StraightenedSheetCut,
                         ::testing::Values(CutCase{"three_fifths_paper", 3, false},
                                           CutCase{"four_fifths_paper", 4, false},
                                           CutCase{"all_paper", 5, true}),
                         TitleName());

}  // namespace
