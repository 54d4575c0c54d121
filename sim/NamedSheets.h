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
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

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
// The punch holes: discs of this diameter, their centres this far in from the left edge and
// at these distances from the top.
inline constexpr double kHoleDiameter = 6.5 * kUnitsPerMillimetre;
inline constexpr double kHoleCentreLeft = 12 * kUnitsPerMillimetre;
inline constexpr double kHoleCentresTop[] = {1500, 6600, 11700};
// The text of the skewed and the upside-down sheets: lines of the sample text from this place
// on the upright sheet, drawn at 300 dpi.
inline constexpr double kTextLeft = 600;
inline constexpr double kTextTop = 1200;

// One name `--chart` takes, and what it puts into the feeder (for --help).
struct NamedSheetEntry {
    const char* name;
    const char* description;
};
std::span<const NamedSheetEntry> NamedSheetList();

// The sheet `name` describes, its marks carrying `number`; nothing, with `error` set to a
// sentence naming what is wrong, for a name it does not know or a value it cannot take.
std::optional<Sheet> MakeNamedSheet(std::string_view name, unsigned number, std::string& error);

}  // namespace tovex::sim
