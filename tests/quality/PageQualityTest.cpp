// The page-quality measures themselves, on pages whose answer is known: the paper's turn on a
// raw page is the truth's; a page without backing has none; what the judge should keep comes from
// the truth; holes no step removed are counted. The quality set puts them to the driver's pages
// (QualityChainTest in the driver's suite).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "NamedSheets.h"
#include "PageQuality.h"
#include "support/ParameterNames.h"

using namespace tovex;
using tovex::test::PrintTitle;
using tovex::test::TitleName;

namespace {

constexpr unsigned kDpi = 100;

sim::NamedSheet Made(const std::string& name) {
    std::string error;
    auto made = sim::MakeNamedSheetWithTruth(name, 1, error);
    EXPECT_TRUE(made) << name << ": " << error;
    return made ? *made : sim::NamedSheet{};
}

// ---- The measures ----

// The paper's turn measured on the unprocessed page is the truth's, either way and at each
// size; Leptonica's finder on the same page gives the angle with the same sign (on a sheet of
// text: on a business card at 100 dpi it finds a third of a degree of a whole one).
TEST(QualityMeasures, ThePapersTurnOnARawPageIsItsTruth) {
    struct Case {
        const char* name;
        bool leptonica;
    };
    for (const Case c : {Case{"skew=4.5", true}, Case{"size=A4,skew=-2.5", true},
                         Case{"size=card,skew=1", false}, Case{"size=A5", true}}) {
        SCOPED_TRACE(c.name);
        const sim::NamedSheet sheet = Made(c.name);
        const quality::GreyPage page = quality::FeederPage(sheet, kDpi, 25);
        const auto turn = quality::PaperSkew(page);
        ASSERT_TRUE(turn);
        EXPECT_NEAR(*turn, sheet.truth.skewDegrees, 0.05);
        if (c.leptonica) {
            const auto leptonica = quality::LeptonicaSkew(page);
            ASSERT_TRUE(leptonica);
            EXPECT_NEAR(*leptonica, sheet.truth.skewDegrees, 0.2);
        }
    }
}

// Without backing on both sides of the paper there is no edge to measure.
TEST(QualityMeasures, APageWithoutBackingHasNoPaperTurn) {
    quality::GreyPage white;
    white.width = 60;
    white.height = 80;
    white.grey.assign(60 * 80, 255);
    EXPECT_FALSE(quality::PaperSkew(white));
    quality::GreyPage black = white;
    std::fill(black.grey.begin(), black.grey.end(), 0);
    EXPECT_FALSE(quality::PaperSkew(black));
}

// What the judge should do, from the truth alone: at 100 dpi a faint square is 64 dots.
TEST(QualityMeasures, WhatTheJudgeShouldKeepComesFromTheTruth) {
    const quality::JudgeSettings judge;  // threshold 300
    struct Case {
        const char* name;
        bool keep;
    };
    for (const Case c : {Case{"blank", false}, Case{"faint=4", false}, Case{"faint=5", true},
                         Case{"size=card", true}}) {
        EXPECT_EQ(quality::ShouldKeep(Made(c.name).truth, kDpi, judge), c.keep) << c.name;
    }
}

// Holes no step removed are counted: nearly the whole disc of each, a pixel short of its rim
// (6.5 mm at 100 dpi: a radius of 11.8 pixels, 9.8 counted, some 300 pixels).
TEST(QualityMeasures, HolesLeftOnThePageAreCounted) {
    for (const char* name : {"holes=2", "holes=4", "holes"}) {
        SCOPED_TRACE(name);
        const sim::NamedSheet sheet = Made(name);
        const quality::GreyPage page = quality::FeederPage(sheet, kDpi, 0);
        const double radius = sheet.truth.holeDiameter / 2 * kDpi / 1200 - 1;
        const double disc = 3.14159265358979 * radius * radius;
        const auto holes = static_cast<double>(sheet.truth.holes.size());
        EXPECT_NEAR(static_cast<double>(quality::HolePixelsLeft(page, sheet.truth, kDpi)),
                    holes * disc, holes * 2 * 3.14159265358979 * radius);
    }
    EXPECT_EQ(quality::HolePixelsLeft(quality::FeederPage(Made("size=A4"), kDpi, 0),
                                      Made("holes=2").truth, kDpi),
              0);
}

}  // namespace
