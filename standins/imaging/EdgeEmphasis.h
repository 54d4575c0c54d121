// Edge emphasis of a grey plane: each sample moves away from the mean of its 3 × 3
// neighbourhood (Leptonica's unsharp masking, half-width 1), the more the higher the level;
// the outermost lines and columns stay as they are. Each output sample depends on its own line
// and the two beside it only, so a caller may work through an image in bands, handing each
// band over with the line above and below it and keeping the inner lines.
#pragma once

#include "GreyPlane.h"

namespace tovex::imaging {

// Levels at or above it emphasise fully; 0 copies the plane.
inline constexpr int kEdgeLevelFull = 8;

ImagingResult EmphasiseEdges(const GreyPlane& source, int level, const GreyTarget& target);

}  // namespace tovex::imaging
