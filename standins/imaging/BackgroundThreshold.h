// Background-estimating binarisation (the algorithm of Tolmaric_Ex.dll): the page's background
// is estimated tile by tile and brought to one level (Leptonica's background normalisation), then
// one threshold gives the one-bit page with ink 1 and paper 0, the polarity of the image
// library's binarisers. A page whose ground is dark (white text on black) is worked on in its
// complement; its bits then come out as the complement of that polarity, and the answer says so.
#pragma once

#include <cstdint>

#include "RasterPix.h"

namespace tovex::imaging {

// The level the background is brought to.
constexpr std::int32_t kNormalisedBackground = 200;

// `grey` 8 bits, `bits` one bit of the same size. `brightness` 1 … 255 (others mean 128): a
// normalised sample at or above 256 − brightness is paper. 0 done; 1 done, the bits written as
// the complement (dark ground); 8 out of memory.
std::int32_t BinariseOnBackground(const Raster& grey, const Raster& bits, std::int32_t brightness);

}  // namespace tovex::imaging
