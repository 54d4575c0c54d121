// The sheet scanned against the feeder's dark backing: the largest light area (samples at or
// above kContentLightLevel, joined in eight directions; Leptonica's connected components), its
// box, and from line to line the leftmost and rightmost pixel of it (its outline). Light dust
// or streaks on the backing beside the sheet are smaller areas and are left out.
#pragma once

#include <vector>

#include "ContentBounds.h"
#include "GreyPlane.h"

namespace tovex::imaging {

struct SheetSpan {
    int left = 0;
    int right = -1;  // right < left: the sheet has no pixel on this line
};

struct SheetOutline {
    ContentRect box;               // all 0: no light area
    std::vector<SheetSpan> spans;  // one per line of the plane
};

ImagingResult FindSheet(const GreyPlane& source, SheetOutline& sheet);

}  // namespace tovex::imaging
