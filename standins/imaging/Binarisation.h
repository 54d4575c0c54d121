// Binarisation of a grey plane into one-bit lines (most significant bit first, a line of
// (width + 7) ÷ 8 bytes): a sample at or above the slice level gives 1, below it 0; or, with
// error diffusion, the dark and light of each area kept as the share of 0 and 1 pixels
// (Leptonica's Floyd-Steinberg dither, 1 for light).
#pragma once

#include "GreyPlane.h"

namespace tovex::imaging {

// sliceLevel 0-255.
ImagingResult BinariseAtLevel(const GreyPlane& source, int sliceLevel, const GreyTarget& target);

ImagingResult BinariseByDiffusion(const GreyPlane& source, const GreyTarget& target);

}  // namespace tovex::imaging
