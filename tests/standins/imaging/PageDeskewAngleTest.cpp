// The deskew's angle from the sheet's edges on the dark backing: a narrow sheet (a business card
// at 100 dpi, whose short ends are 200 pixels and its sides 350) turned by a small angle or a
// large one is straightened within a twentieth of a degree, its long sides measuring the turn
// more finely than its short ends can; an edge that is not straight with the others (a side cut
// askew, a mark printed up to an edge) is left out of the estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "ImageLibraryFixtures.h"
#include "PageDeskew.h"
#include "support/ParameterNames.h"

namespace page_deskew_angle {

using tovex::test::GreyPage;
using tovex::test::InRect;
using tovex::test::PrintTitle;
using tovex::test::RenderTurned;
using tovex::test::TitleName;

constexpr std::int32_t kPageWidth = 300, kPageHeight = 450;
constexpr double kCardLeft = 50, kCardTop = 50, kCardWidth = 200, kCardHeight = 350;
constexpr double kBacking = 30, kPaper = 235, kInk = 20;

// A few lines of text-like bars on the card.
bool OnTextBar(double x, double y) {
    const double sx = x - kCardLeft;
    const double sy = y - kCardTop;
    for (int line = 0; line < 8; ++line) {
        const double top = 40 + line * 30;
        if (sy >= top && sy < top + 8 && sx >= 20 && sx < 170 - line * 10 && std::fmod(sx, 30) < 24)
            return true;
    }
    return false;
}

double Card(double x, double y) {
    if (!InRect(x, y, kCardLeft, kCardTop, kCardWidth, kCardHeight))
        return kBacking;
    return OnTextBar(x, y) ? kInk : kPaper;
}

// The card with its right side cut askew: from the full width at the top to `shortfall` pixels
// less at the bottom.
double CardCutAskew(double x, double y, double shortfall) {
    const double right = kCardLeft + kCardWidth - shortfall * (y - kCardTop) / kCardHeight;
    return x >= right ? kBacking : Card(x, y);
}

// The card with a dark mark printed up to its bottom edge, 10 pixels high, over the middle two
// fifths of its width.
double CardMarkedToTheEdge(double x, double y) {
    const double sx = x - kCardLeft;
    const double sy = y - kCardTop;
    if (sx >= 60 && sx < 140 && sy >= kCardHeight - 10 && sy < kCardHeight)
        return kInk;
    return Card(x, y);
}

// The slant the deskew finds on `page` (8-bit grey, on the backing).
double SlantFound(const GreyPage& page) {
    GreyPage straight(page.width, page.height);
    const tovex::imaging::Raster in{const_cast<std::uint8_t*>(page.samples.data()), page.sync,
                                    page.width, page.height, 8};
    const tovex::imaging::Raster out{straight.samples.data(), straight.sync, straight.width,
                                     straight.height, 8};
    tovex::imaging::DeskewOutcome outcome;
    EXPECT_EQ(tovex::imaging::DeskewPage(in, out, 128, false, &outcome),
              tovex::imaging::kDeskewDone);
    return outcome.slant;
}

struct TurnCase {
    const char* title;
    double degrees;
};

void PrintTo(const TurnCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class CardTurn : public ::testing::TestWithParam<TurnCase> {};

TEST_P(CardTurn, IsFoundWithinATwentiethOfADegree) {
    const TurnCase& c = GetParam();
    const GreyPage page = RenderTurned(kPageWidth, kPageHeight, Card, c.degrees);
    EXPECT_NEAR(SlantFound(page), c.degrees, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Turns, CardTurn,
                         ::testing::Values(TurnCase{"a fifth of a degree", 0.205},
                                           TurnCase{"a third of a degree clockwise", -0.35},
                                           TurnCase{"four and a half clockwise", -4.5}),
                         TitleName());

// An edge that is not straight with the others gives no part of the angle: a side cut 2.5 pixels
// askew over the card's 350 lines (0.4 degrees off the other edges), or the bottom edge where a
// mark printed up to it hides the paper's edge over two fifths of the width.
struct OddEdgeCase {
    const char* title;
    double (*drawing)(double x, double y);
    double degrees;
};

void PrintTo(const OddEdgeCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class OddEdge : public ::testing::TestWithParam<OddEdgeCase> {};

TEST_P(OddEdge, IsLeftOutOfTheAngle) {
    const OddEdgeCase& c = GetParam();
    const GreyPage page = RenderTurned(kPageWidth, kPageHeight, c.drawing, c.degrees);
    EXPECT_NEAR(SlantFound(page), c.degrees, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, OddEdge,
    ::testing::Values(OddEdgeCase{"a side cut askew",
                                  [](double x, double y) { return CardCutAskew(x, y, 2.5); }, -0.6},
                      OddEdgeCase{"a mark printed to the bottom edge", CardMarkedToTheEdge, 0.3},
                      OddEdgeCase{"a mark printed to the bottom edge turned clockwise",
                                  CardMarkedToTheEdge, -2.2}),
    TitleName());

}  // namespace page_deskew_angle
