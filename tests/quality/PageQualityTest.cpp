// The quality set: twelve sheets of known geometry (skewed sheets of each size, a blank sheet,
// faint sheets just below and above the blank-page judge's threshold, punched sheets) through
// the page algorithms at 100 dpi grey, each measured on the page that comes out against the
// generator's truth; the targets asserted over the set. First the measures themselves, on
// pages whose answer is known.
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

// ---- The quality set ----

// The twelve sheets: skewed sheets of each size and kind (A5, A4, letter, a business card, a
// drawn size, a drawn size at the largest angle the long run draws), a straight A4 sheet, the
// blank sheet skewed (whose straightened edges must not be cut in as ink), faint sheets a square
// below and above the threshold, two and four holes.
const char* const kQualitySet[] = {
    "skew=4.7",
    "skew=-3.2",
    "size=A4,skew=2.3",
    "size=letter,skew=-1.4",
    "size=card,skew=0.205",
    "size=130x180,skew=-4.9",
    "size=A4",
    "blank,skew=-4.105",
    "faint=4",
    "faint=5",
    "size=A4,holes=2",
    "size=letter,holes=4,skew=1.5",
};

// The 95th percentile of `values` (the nearest rank).
double Percentile95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t rank =
        static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

// The targets: skew left at most 0.1 degrees on 95 % of sheets and never above 0.2; the size
// within 1 mm; no blank sheet kept and no sheet with content skipped; no hole left. The business
// card is the hardest of them: its ends are 51 mm, and its long sides carry the angle (at 100 dpi
// Leptonica's finder leaves 0.46 degrees on it).
TEST(QualitySet, MeetsTheTargetsAgainstTheGeneratorsTruth) {
    const quality::JudgeSettings judge;
    std::vector<double> skews;
    for (const char* name : kQualitySet) {
        SCOPED_TRACE(name);
        const quality::SheetMeasure m = quality::MeasureSheet(name, kDpi, judge);
        ASSERT_EQ(m.failure, "");
        std::printf(
            "%-28s skew left %.3f (Leptonica %.3f)  size %+.2f x %+.2f mm  kept %d/%d  "
            "holes %d, %lld pixels left\n",
            name, m.skewLeft, m.leptonicaSkewLeft, m.widthError, m.lengthError, m.kept,
            m.shouldKeep, m.holesRemoved, static_cast<long long>(m.holePixelsLeft));
        skews.push_back(m.skewLeft);
        EXPECT_LE(m.skewLeft, 0.2);
        EXPECT_LE(std::fabs(m.widthError), 1.0);
        EXPECT_LE(std::fabs(m.lengthError), 1.0);
        EXPECT_EQ(m.kept, m.shouldKeep);
        EXPECT_EQ(m.holePixelsLeft, 0);
        EXPECT_EQ(m.holesRemoved, static_cast<std::int32_t>(m.truth.holes.size()));
    }
    ASSERT_EQ(skews.size(), std::size(kQualitySet));
    EXPECT_LE(Percentile95(skews), 0.1);
}

}  // namespace
