// The 3 × 3 neighbourhood filters of the image-processing library: the median (the fifth of
// the nine samples) and the mean (rounded) of a grey plane, edge samples repeated beyond the
// plane; and the one-bit clean-up (isolated dots and pinholes, through Leptonica's
// hit-and-miss transform) and thin-line thickening, pixels beyond the plane being paper (0).
// Each output line depends on the line below it and at most three lines above it (one for the
// grey filters), so a caller may work through an image in bands, holding one line back and
// handing each band over with the lines above it.
#pragma once

#include "GreyPlane.h"

namespace tovex::imaging {

ImagingResult MedianFilter3(const GreyPlane& source, const GreyTarget& target);
ImagingResult AverageFilter3(const GreyPlane& source, const GreyTarget& target);
// The lines above an output line that it depends on.
inline constexpr int kGreyFilterReach = 1;
inline constexpr int kBitsFilterReach = 3;

// What FilterBits does, or-ed together.
inline constexpr unsigned kBitsCleanDots = 1;  // dots with no ink neighbour go, pinholes fill
inline constexpr unsigned kBitsThicken = 2;    // one-pixel lines grow to two (right, down)

// `source` one-bit lines (most significant bit first, 1 ink; width in pixels), into `target`
// ((width + 7) ÷ 8 bytes a line, the unused bits 0). The clean-up comes first.
ImagingResult FilterBits(const GreyPlane& source, unsigned what, const GreyTarget& target);

}  // namespace tovex::imaging
