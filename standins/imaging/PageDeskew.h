// Deskew of a scanned page (the algorithm of Skevrin.dll): the skew angle from the dark
// structures of the page (the sheet's edges against a dark feeder backing, text lines, rules),
// the page turned straight (interpolated for grey and colour, nearest pixel for one bit), and
// the sheet found on the straightened page.
#pragma once

#include <cstdint>

#include "RasterPix.h"

namespace tovex::imaging {

enum DeskewResult : std::int32_t {
    kDeskewDone = 0,
    kDeskewNoAngle = 1,  // the page shows no structure to measure an angle by
    kDeskewNoMemory = 8,
    kDeskewBadArgument = 87
};

struct DeskewOutcome {
    // The skew found, in degrees: positive when the content is turned counter-clockwise as a
    // person sees the page. The page was turned clockwise by this angle.
    double slant = 0;
    // Leptonica's confidence in the angle (the ratio of its best to its mean score).
    double confidence = 0;
    // The sheet on the straightened page, before it is moved: the whole page when no dark
    // backing surrounds it.
    std::int32_t sheetX = 0;
    std::int32_t sheetY = 0;
    std::int32_t sheetWidth = 0;
    std::int32_t sheetHeight = 0;
};

// The largest skew looked for, in degrees either way.
constexpr double kLargestSkew = 10.0;

// Straightens `source` into `destination` (same width, height, depth and order). `darkLevel`:
// samples (or luminances) below it count as dark, one-bit pixels 1 are dark. With
// `moveSheetToCorner` the sheet found is moved to the top-left corner and the rest of the
// destination takes the backing's colour.
DeskewResult DeskewPage(const Raster& source, const Raster& destination, std::int32_t darkLevel,
                        bool moveSheetToCorner, DeskewOutcome* outcome);

}  // namespace tovex::imaging
