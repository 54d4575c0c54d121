// page_quality: the long run of the page-quality measures (scripts/page-quality.sh). Draws a
// set of sheets from a seed (skew uniform within 5 degrees either way; A4, A5, letter,
// business cards and sizes drawn from the feeder's range; blank sheets; faint sheets a square
// below and a square above the blank-page judge's threshold; two- and four-hole sheets), measures
// each through the page algorithms (MeasureSheet), and writes the table: mean, 95th percentile
// and worst of each measure, Leptonica's skew finder beside the deskew, and the targets, as
// Markdown and JSON.
//
//   page_quality [--sheets N] [--seed S] [--dpi D] [--markdown FILE] [--json FILE]
//
// Exit status 0 when every target is met, 1 when one is missed, 2 for a command line it cannot
// follow or a sheet whose steps failed.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "NamedSheets.h"
#include "PageQuality.h"

using namespace tovex;

namespace {

// Filled from the command line in main; an option not given keeps its default. An empty path means
// that file is not written. The default of 120 sheets gives twelve of each of the ten kinds that
// DrawSheets takes in turn.
struct Options {
    unsigned sheets = 120;
    unsigned long long seed = 1;
    unsigned dpi = 150;
    std::string markdown;
    std::string json;
};

// Reads the whole of `text` as a decimal number from 0 to `most`. `value` is written only on
// success, so a caller's number survives a failed parse.
bool ParseUnsigned(const char* text, unsigned long long most, unsigned long long& value) {
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an old error would otherwise be
    // taken for one of this call.
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    // Text without digits leaves `end` at the start, and "150x" leaves it at the x. The minus sign
    // needs its own test because strtoull accepts it and wraps: "-1" would become the largest
    // value, which the seed's limit allows.
    if (errno != 0 || end == text || *end != '\0' || parsed > most || text[0] == '-')
        return false;
    value = parsed;
    return true;
}

// `value` with `digits` decimals.
std::string Fixed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

// The faint sheet with the most squares the judge skips at `dpi` (below: true) or the fewest it
// keeps.
std::string FaintBeside(unsigned dpi, const quality::JudgeSettings& judge, bool below) {
    // Counts upward and stops at the first number of squares the judge should keep, so the pair
    // straddles its threshold. At 100 dpi, where faint=4 is to be skipped and faint=5 kept, the
    // search stops at 5 and gives "faint=4" for below and "faint=5" for above.
    for (unsigned squares = 1; squares < sim::kMostFaintSquares; ++squares) {
        std::string error;
        const auto made =
            sim::MakeNamedSheetWithTruth("faint=" + std::to_string(squares), 1, error);
        if (made && quality::ShouldKeep(made->truth, dpi, judge))
            return "faint=" + std::to_string(below ? std::max(1u, squares - 1) : squares);
    }
    return "faint=1";
}

// The sheets of the run, drawn from the seed: ten kinds in turn.
std::vector<std::string> DrawSheets(const Options& options, const quality::JudgeSettings& judge) {
    // All the draws come from this one generator in sheet order, so adding, removing or moving a
    // draw changes the sheets after it for the same seed. The standard fixes the engine's numbers
    // but not how the distributions use them, so another standard library may draw other sheets.
    std::mt19937_64 random(options.seed);
    std::uniform_real_distribution<double> skew(-5, 5);
    std::uniform_int_distribution<int> width(50, 216), length(70, 356);
    // Each call draws a new angle and gives it as text, such as ",skew=-2.500", to append to a
    // sheet's name.
    auto turn = [&] { return ",skew=" + Fixed(skew(random), 3); };
    const std::string below = FaintBeside(options.dpi, judge, true);
    const std::string above = FaintBeside(options.dpi, judge, false);
    std::vector<std::string> names;
    for (unsigned i = 0; i < options.sheets; ++i) {
        switch (i % 10) {
            case 0:
                names.push_back("size=A4" + turn());
                break;
            case 1:
                names.push_back("size=A5" + turn());
                break;
            case 2:
                names.push_back("size=letter" + turn());
                break;
            case 3:
                names.push_back("size=card" + turn());
                break;
            case 4:
            case 5: {
                // Width is drawn before length, and the turn after both; this order is part of
                // what a seed means.
                const int w = width(random), l = length(random);
                names.push_back("size=" + std::to_string(w) + "x" + std::to_string(l) + turn());
                break;
            }
            case 6:
                names.push_back("blank" + turn());
                break;
            case 7:
                // The two faint sheets alternate: sheets 7, 27 and 47 (counted from 0) are below
                // the threshold, 17, 37 and 57 above it. They get no turn and draw nothing from
                // the generator.
                names.push_back(i % 20 == 7 ? below : above);
                break;
            case 8:
                names.push_back("size=A4,holes=2" + turn());
                break;
            default:
                names.push_back("size=letter,holes=4" + turn());
                break;
        }
    }
    return names;
}

// Stays all zeros for a measure that no sheet contributed to, which the size and hole targets then
// count as met.
struct Figures {
    double mean = 0;
    double p95 = 0;
    double worst = 0;
};

// Takes its values by copy because it sorts them; the caller's list keeps its order.
Figures Summarise(std::vector<double> values) {
    Figures figures;
    if (values.empty())
        return figures;
    std::sort(values.begin(), values.end());
    for (const double value : values)
        figures.mean += value;
    figures.mean /= static_cast<double>(values.size());
    // The 95th percentile is by nearest rank, without interpolation: 120 values give rank 114,
    // which is index 113. With fewer than 20 values the rank is the last one, so for twelve
    // business cards the percentile equals the worst.
    const auto rank =
        static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
    figures.p95 = values[std::max<std::size_t>(rank, 1) - 1];
    figures.worst = values.back();
    return figures;
}

// One line of the table, written to both the Markdown and the JSON. Without `leptonica` the
// Markdown cell stays empty and the JSON leaves the key out.
struct Row {
    const char* measure;
    const char* unit;
    Figures deskew;
    std::optional<Figures> leptonica;
    std::string target;
    bool met = false;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Each option takes one value.
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        unsigned long long value = 0;
        // An option that stands last without its value matches no branch below and ends in the
        // usage message with status 2.
        const bool hasValue = i + 1 < argc;
        if (option == "--sheets" && hasValue && ParseUnsigned(argv[i + 1], 100000, value) &&
            value > 0) {
            options.sheets = static_cast<unsigned>(value);
        } else if (option == "--seed" && hasValue && ParseUnsigned(argv[i + 1], ~0ull, value)) {
            options.seed = value;
        } else if (option == "--dpi" && hasValue && ParseUnsigned(argv[i + 1], 600, value) &&
                   value >= 50) {
            options.dpi = static_cast<unsigned>(value);
        } else if (option == "--markdown" && hasValue) {
            options.markdown = argv[i + 1];
        } else if (option == "--json" && hasValue) {
            options.json = argv[i + 1];
        } else {
            std::cerr << "page_quality: cannot follow \"" << option
                      << "\" (--sheets 1-100000, --seed N, --dpi 50-600, --markdown FILE, "
                         "--json FILE)\n";
            return 2;
        }
    }
    // The same settings choose the faint sheets and judge them in MeasureSheet; with two different
    // sets the faint sheets would no longer lie on either side of the threshold in use.
    const quality::JudgeSettings judge;
    const std::vector<std::string> names = DrawSheets(options, judge);
    std::vector<double> skews, leptonica, sizes, holes, cardSkews, otherSkews, otherLeptonica;
    // `blanks` counts every sheet the judge should skip, so the faint sheets below the threshold
    // are in it as well as the blank ones.
    unsigned blankKept = 0, contentSkipped = 0, blanks = 0, keeps = 0, punched = 0;
    std::ostringstream sheetsJson;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const quality::SheetMeasure m = quality::MeasureSheet(names[i], options.dpi, judge);
        // One failed sheet ends the run before any table or file is written, since figures over
        // the remaining sheets would not describe the set asked for.
        if (!m.failure.empty()) {
            std::cerr << "page_quality: sheet " << i + 1 << " (" << names[i] << "): " << m.failure
                      << "\n";
            return 2;
        }
        skews.push_back(m.skewLeft);
        leptonica.push_back(m.leptonicaSkewLeft);
        // Cards are told apart by the name DrawSheets gave them, so this prefix has to change
        // together with the name there.
        if (names[i].starts_with("size=card")) {
            cardSkews.push_back(m.skewLeft);
        } else {
            otherSkews.push_back(m.skewLeft);
            otherLeptonica.push_back(m.leptonicaSkewLeft);
        }
        // The errors can have either sign, so the larger magnitude of the two counts: -0.8 and 0.3
        // give 0.8.
        sizes.push_back(std::max(std::fabs(m.widthError), std::fabs(m.lengthError)));
        // Only punched sheets enter the hole figures; the zeros of the others would pull the mean
        // down.
        if (!m.truth.holes.empty()) {
            holes.push_back(static_cast<double>(m.holePixelsLeft));
            ++punched;
        }
        (m.shouldKeep ? keeps : blanks) += 1;
        if (m.kept && !m.shouldKeep)
            ++blankKept;
        if (!m.kept && m.shouldKeep)
            ++contentSkipped;
        // Written as the sheets go by, because the single measures are not kept after the loop.
        // The comma comes before each entry but the first, which leaves none trailing.
        sheetsJson << (i == 0 ? "" : ",\n") << "    {\"sheet\": \"" << m.name
                   << "\", \"skew\": " << m.truth.skewDegrees
                   << ", \"skewLeft\": " << Fixed(m.skewLeft, 4)
                   << ", \"leptonicaSkewLeft\": " << Fixed(m.leptonicaSkewLeft, 4)
                   << ", \"widthError\": " << Fixed(m.widthError, 3)
                   << ", \"lengthError\": " << Fixed(m.lengthError, 3)
                   << ", \"kept\": " << (m.kept ? "true" : "false")
                   << ", \"shouldKeep\": " << (m.shouldKeep ? "true" : "false")
                   << ", \"holePixelsLeft\": " << m.holePixelsLeft << "}";
        // Progress goes to standard error, so standard output carries the table alone.
        std::cerr << "\r" << i + 1 << " of " << names.size() << " sheets" << std::flush;
    }
    std::cerr << "\n";

    auto withinTenth = [](const std::vector<double>& values) {
        return static_cast<std::size_t>(
            std::count_if(values.begin(), values.end(), [](double value) { return value <= 0.1; }));
    };
    // A group without sheets passes: a run of three sheets draws no card. Otherwise both limits
    // must hold. Of 120 sheets 114 must be within 0.1 degrees; of twelve cards all must, as 11 is
    // less than 11.4.
    auto skewMet = [&](const std::vector<double>& values) {
        return values.empty() || (double(withinTenth(values)) >= 0.95 * double(values.size()) &&
                                  Summarise(values).worst <= 0.2);
    };
    constexpr const char* kSkewTarget = "at most 0.1 on 95 % of sheets, never above 0.2";
    // Leptonica's figures stand beside the deskew for comparison; they have no part in whether a
    // target is met.
    std::vector<Row> rows = {
        {"skew left", "degrees", Summarise(skews), Summarise(leptonica), kSkewTarget,
         skewMet(skews)},
        {"skew left, business cards", "degrees", Summarise(cardSkews), std::nullopt, kSkewTarget,
         skewMet(cardSkews)},
        {"skew left, other sheets", "degrees", Summarise(otherSkews), Summarise(otherLeptonica),
         kSkewTarget, skewMet(otherSkews)},
        {"size error", "mm", Summarise(sizes), std::nullopt, "within 1",
         Summarise(sizes).worst <= 1.0},
        {"hole pixels left", "pixels", Summarise(holes), std::nullopt, "none",
         Summarise(holes).worst == 0},
    };
    // The judge is measured in counts, not Figures, so it has no Row and must be joined to the
    // overall result here and written to each output separately.
    const bool judgeMet = blankKept == 0 && contentSkipped == 0;
    bool met = judgeMet;
    for (const Row& row : rows)
        met = met && row.met;

    std::ostringstream markdown;
    markdown << "| measure | mean | 95th percentile | worst | Leptonica (mean / 95th / worst) "
                "| target | met |\n|---|---|---|---|---|---|---|\n";
    for (const Row& row : rows) {
        markdown << "| " << row.measure << " (" << row.unit << ") | " << Fixed(row.deskew.mean, 3)
                 << " | " << Fixed(row.deskew.p95, 3) << " | " << Fixed(row.deskew.worst, 3)
                 << " | ";
        if (row.leptonica)
            markdown << Fixed(row.leptonica->mean, 3) << " / " << Fixed(row.leptonica->p95, 3)
                     << " / " << Fixed(row.leptonica->worst, 3);
        markdown << " | " << row.target << " | " << (row.met ? "yes" : "**no**") << " |\n";
    }
    // The counts stand in the mean column, and three empty cells keep the target and the answer
    // under their headings.
    markdown << "| blank judge | " << blankKept << " of " << blanks << " blank sheets kept, "
             << contentSkipped << " of " << keeps << " sheets with content skipped |  |  |  "
             << "| none kept, none skipped | " << (judgeMet ? "yes" : "**no**") << " |\n";
    // The empty line ends the Markdown table, so that the summary is not read as another row.
    markdown << "\n"
             << names.size() << " sheets (seed " << options.seed << ", " << options.dpi
             << " dpi grey, " << punched << " punched, " << blanks
             << " the judge should skip); skew left within 0.1 degrees: " << withinTenth(skews)
             << " of " << skews.size() << " sheets, " << withinTenth(cardSkews) << " of "
             << cardSkews.size() << " business cards.\n";

    std::ostringstream json;
    json << "{\n  \"sheets\": " << names.size() << ",\n  \"seed\": " << options.seed
         << ",\n  \"dpi\": " << options.dpi << ",\n  \"measures\": [\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        json << "    {\"measure\": \"" << row.measure << "\", \"unit\": \"" << row.unit
             << "\", \"mean\": " << Fixed(row.deskew.mean, 4)
             << ", \"p95\": " << Fixed(row.deskew.p95, 4)
             << ", \"worst\": " << Fixed(row.deskew.worst, 4);
        if (row.leptonica)
            json << ", \"leptonica\": {\"mean\": " << Fixed(row.leptonica->mean, 4)
                 << ", \"p95\": " << Fixed(row.leptonica->p95, 4)
                 << ", \"worst\": " << Fixed(row.leptonica->worst, 4) << "}";
        json << ", \"target\": \"" << row.target << "\", \"met\": " << (row.met ? "true" : "false")
             << "}" << (i + 1 < rows.size() ? "," : "") << "\n";
    }
    json << "  ],\n  \"skewWithinTenth\": " << withinTenth(skews)
         << ",\n  \"blankKept\": " << blankKept << ",\n  \"contentSkipped\": " << contentSkipped
         << ",\n  \"met\": " << (met ? "true" : "false") << ",\n  \"perSheet\": [\n"
         << sheetsJson.str() << "\n  ]\n}\n";

    // Printed before the files are tried, so the table is still seen when one cannot be written.
    std::cout << markdown.str();
    for (const auto& [path, text] :
         {std::pair{options.markdown, markdown.str()}, std::pair{options.json, json.str()}}) {
        if (path.empty())
            continue;
        std::ofstream file(path, std::ios::trunc);
        file << text;
        // Flushing brings out errors that buffering would hide until the file closes, such as a
        // full disk; a failed open shows here too. If the Markdown file fails, the JSON file is
        // not attempted.
        if (!file.flush()) {
            std::cerr << "page_quality: cannot write " << path << "\n";
            return 2;
        }
    }
    return met ? 0 : 1;
}
