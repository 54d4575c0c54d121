// The ink of a page for the blank-page judgement: the ink pixels of a one-bit plane (1 ink)
// lying outside a band of `margin` pixels along the four edges, leaving out specks (ink areas
// joined in eight directions that are no wider and no higher than `speck` pixels; Leptonica's
// connected components).
#pragma once

#include <cstdint>

#include "GreyPlane.h"

namespace tovex::imaging {

// `source` one-bit lines (most significant bit first), width in pixels.
ImagingResult CountInk(const GreyPlane& source, int margin, int speck, std::int64_t& count);

}  // namespace tovex::imaging
