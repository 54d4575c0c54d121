// The named sheets of the feeder (`ScannerDevice --chart NAME`): sheets that show a page
// feature of the driver, each on plain white paper with the chart's marks (side marks and the
// identity mark of its number, MarkLayout::Compact on a card), lying at the path's left edge on
// the feeder's black backing like any sheet:
//   skew=DEGREES  an A5 sheet of text turned DEGREES counter-clockwise as a person looking at
//                 its front sees it (negative: clockwise; at most kMostSkewDegrees either way)
//                 about its centre; the sheet is the turned sheet's bounding box, the corners
//                 beside the paper the backing
//   size=A5, size=card (51 x 89 mm), size=half (5.5 x 8.5 inches)
//                 a sheet of that size (width across the path, then length)
//   blank         a letter sheet with nothing on either side but faint specks (light grey, a
//                 hundredth of an inch across), which the blank-page judge neither sees as ink
//                 nor counts; it carries no marks, since a mark would be ink
//   upside-down   a letter sheet whose front's text is printed upside down (turned half round
//                 about the sheet's centre; the marks are not)
//   holes         a letter sheet with three punch holes at its left edge, through which both
//                 sensors see the backing
//   size=WxH      a sheet W millimetres across the path by H long, within the feeder's range
//   size=A4, size=letter
//   holes=N       two, three or four punch holes at the left edge, a sheet's length apart as
//                 the standard punches make them (two: 80 mm apart about the middle; four: 80 mm
//                 apart; three: the letter punch's places)
//   faint=N       a blank sheet (its specks, no marks) with N small black squares (0.08 inch a
//                 side) in a row across its middle: ink the blank-page judge counts, an amount a
//                 test sets just above or below the judge's threshold
// Names join with commas: `size=A4,skew=3,holes=2` is an A4 sheet of text with two holes
// turned 3 degrees; a skewed sheet carries text, its size A5 unless given. Every sheet's truth
// (its paper's turn and size, its ink, its holes) comes with it (MakeNamedSheetWithTruth), so
// that a measure of the page compares with what was made, not with what was measured.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SheetImage.h"

namespace tovex::sim {

// Sizes and places, in units of 1/1200 inch.
inline constexpr double kUnitsPerMillimetre = 1200 / 25.4;
inline constexpr double kA5Width = 148 * kUnitsPerMillimetre;
inline constexpr double kA5Length = 210 * kUnitsPerMillimetre;
inline constexpr double kCardWidth = 51 * kUnitsPerMillimetre;
inline constexpr double kCardLength = 89 * kUnitsPerMillimetre;
inline constexpr double kHalfLetterWidth = 6600;
inline constexpr double kHalfLetterLength = 10200;
inline constexpr double kMostSkewDegrees = 10;
// The feeder's range of sheet sizes, in millimetres: across the path, then along it.
inline constexpr double kNarrowestSheetMillimetres = 50;
inline constexpr double kWidestSheetMillimetres = 216;
inline constexpr double kShortestSheetMillimetres = 70;
inline constexpr double kLongestSheetMillimetres = 356;
inline constexpr double kA4Width = 210 * kUnitsPerMillimetre;
inline constexpr double kA4Length = 297 * kUnitsPerMillimetre;
// The faint sheet's ink squares: this many units a side, on a grid of 1/50 inch (so that at
// 100, 150, 200, 300 and 600 dpi each covers whole pixels), this far apart, in rows from the
// middle.
inline constexpr double kFaintSquareUnits = 96;
inline constexpr double kFaintSquareStep = 480;
inline constexpr unsigned kMostFaintSquares = 400;
// The punch holes: discs of this diameter, their centres this far in from the left edge and
// at these distances from the top.
inline constexpr double kHoleDiameter = 6.5 * kUnitsPerMillimetre;
inline constexpr double kHoleCentreLeft = 12 * kUnitsPerMillimetre;
inline constexpr double kHoleCentresTop[] = {1500, 6600, 11700};
// Two and four holes lie this far apart, about the middle of the sheet's length.
inline constexpr double kHoleSpacing = 80 * kUnitsPerMillimetre;
// The text of the skewed and the upside-down sheets: lines of the sample text from this place
// on the upright sheet, drawn at 300 dpi.
inline constexpr double kTextLeft = 600;
// On a punched sheet the text starts an inch in, clear of the punch margin, as a document
// printed for filing is (text that reaches a hole's rim joins it into one dark area that is no
// round hole).
inline constexpr double kPunchedTextLeft = 1200;
inline constexpr double kTextTop = 1200;

// One name `--chart` takes, and what it puts into the feeder (for --help).
struct NamedSheetEntry {
    const char* name;
    const char* description;
};
std::span<const NamedSheetEntry> NamedSheetList();

// What a named sheet is, as it was made.
struct SheetTruth {
    // The paper's turn in degrees, counter-clockwise as a person looking at its front sees it.
    double skewDegrees = 0;
    // The paper's own size (not its turned bounding box), in millimetres.
    double widthMillimetres = 0;
    double lengthMillimetres = 0;
    // Ink on the front beyond the blank sheet's specks, and how much of it in square
    // millimetres (the faint sheet's squares; 0 for a blank sheet; for other sheets with
    // content, which carry marks and text, not counted: -1).
    bool content = true;
    double inkSquareMillimetres = -1;
    // The punch holes' centres on the upright paper, in units from its top-left corner.
    struct Hole {
        double left = 0;
        double top = 0;
    };
    std::vector<Hole> holes;
    double holeDiameter = kHoleDiameter;
};

struct NamedSheet {
    Sheet sheet;
    SheetTruth truth;
    // Where point (left, top) of the upright paper (units) lies on the sheet as fed: turned
    // with the paper in its bounding box.
    SheetTruth::Hole OnSheet(double left, double top) const;
};

// The sheet `name` describes, its marks carrying `number`, with its truth; nothing, with
// `error` set to a sentence naming what is wrong, for a name it does not know or a value it
// cannot take.
std::optional<NamedSheet> MakeNamedSheetWithTruth(std::string_view name, unsigned number,
                                                  std::string& error);
// The sheet alone.
std::optional<Sheet> MakeNamedSheet(std::string_view name, unsigned number, std::string& error);

}  // namespace tovex::sim
