// Punch-hole removal (the algorithm of Vantrel.dll): round dark blobs of 4 to 9 mm across in the
// bands along the page's edges (25 mm deep) are the feeder's backing seen through punched holes;
// they are found as connected components (Leptonica) and filled with the colour of the paper
// around them. A dot of the same size further inside the page is content and stays.
#pragma once

#include <cstdint>

#include "RasterPix.h"

namespace tovex::imaging {

struct HolePage {
    Raster raster;
    std::int32_t resolution = 0;  // dots per inch
};

// Depth of the edge bands, and the diameters a hole may have, in millimetres.
constexpr double kHoleBandMillimetres = 25.0;
constexpr double kSmallestHoleMillimetres = 4.0;
constexpr double kLargestHoleMillimetres = 9.0;

// Finds the holes on the page itself and fills them. Grey and colour: samples (luminance)
// below `darkLevel` are dark. One bit: the rarer value is dark. `dithered`: the page was made by
// error diffusion, so the search first clears dots smaller than 0.3 mm. Answers the number of
// holes filled, or -8 (out of memory) or -87 (a page the search cannot take).
std::int32_t RemoveHoles(const HolePage& page, std::int32_t darkLevel, bool dithered);

// Finds the holes on `reference` (one bit, usually 100 dpi, the rarer value dark) and fills the
// same places on `page` and, when given, on `added` (each at its own resolution). Answers as
// RemoveHoles.
std::int32_t RemoveHolesByReference(const HolePage& page, const HolePage* added,
                                    const HolePage& reference);

}  // namespace tovex::imaging
