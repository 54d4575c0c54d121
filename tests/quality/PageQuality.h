// The page-quality measures: a named sheet of known geometry rendered as the feeder delivers it
// (grey, on the black backing), handed to the page algorithms the driver's filter chain runs
// (the deskew, the cut to the paper, the hole removal, the blank-page judge), and measured on
// the page that comes out against the sheet's truth from the generator: the skew left, the
// size error, whether the judge kept the page, the hole pixels left. Beside it, the skew
// Leptonica's own finder (pixFindSkew) gives on the unprocessed page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NamedSheets.h"

namespace tovex::quality {

// The page the feeder delivers of a sheet's front at `dpi`, 8-bit grey: the sheet's bounding box
// with `margin` pixels of backing on every side. A pixel an edge crosses is the mean over its
// area, as a sensor's pixel is (not the sheet at its centre, whose staircase edges would hide
// a turn of a tenth of a degree along a short edge).
struct GreyPage {
    std::vector<std::uint8_t> grey;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t At(std::int32_t x, std::int32_t y) const {
        return grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
};
GreyPage FeederPage(const sim::NamedSheet& sheet, unsigned dpi, std::int32_t margin);

// The paper's turn on a page, in degrees counter-clockwise as seen, from its left and right
// edges against the backing (the first and last light sample of each row, found to a fraction
// of a pixel, fitted by least squares over the middle three fifths of the paper's rows):
// nothing when fewer than 20 rows show both edges.
std::optional<double> PaperSkew(const GreyPage& page);

// The blank-page judge's settings: ink below the binarisation level, no margin, specks of up to
// a fiftieth of an inch left out; a page is blank when `threshold` is above its dots divided by
// its resolution's whole hundreds (1 at 150 dpi, as the driver's blank-page test divides).
struct JudgeSettings {
    std::int32_t binarisationLevel = 128;
    std::int32_t threshold = 300;
};

// Whether the judge should keep the sheet's page, by its truth: a sheet without ink never, a
// sheet of counted ink (the faint one) when its dots at `dpi` reach the threshold, any other
// sheet with content always.
bool ShouldKeep(const sim::SheetTruth& truth, unsigned dpi, const JudgeSettings& judge);

// What one sheet's page measured.
struct SheetMeasure {
    std::string name;
    sim::SheetTruth truth;
    double skewLeft = 0;           // degrees, the paper's turn on the processed page (absolute)
    double leptonicaSkewLeft = 0;  // degrees, |truth - pixFindSkew's angle| on the raw page
    bool leptonicaFound = false;
    double widthError = 0;   // millimetres, the cut page's width less the paper's (signed)
    double lengthError = 0;  // millimetres
    bool kept = false;       // the judge kept the page
    bool shouldKeep = false;
    std::int64_t holePixelsLeft = 0;  // dark pixels left inside the truth's holes
    std::int32_t holesRemoved = 0;    // what the hole removal answered
    std::string failure;              // a step that failed, and how; empty when none did
};

// The dark pixels (below half) inside the truth's holes on `page`, the paper cut from its
// top-left corner at `dpi`; a pixel short of each hole's rim, where a cut may fall half a pixel
// either way.
std::int64_t HolePixelsLeft(const GreyPage& page, const sim::SheetTruth& truth, unsigned dpi);

// Renders sheet `name` at `dpi`, runs the steps and measures it.
SheetMeasure MeasureSheet(const std::string& name, unsigned dpi, const JudgeSettings& judge);

// The skew Leptonica's finder gives on a page (degrees, counter-clockwise as seen): nothing
// when it finds none.
std::optional<double> LeptonicaSkew(const GreyPage& page);

}  // namespace tovex::quality
