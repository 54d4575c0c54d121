// Text orientation of a one-bit page (the algorithm of Orvand.dll): which way up the text lies,
// from the asymmetry of ascenders and descenders of Latin text (Leptonica's orientation
// detection). Either polarity: the rarer value is taken as ink.
#pragma once

#include <cstdint>

#include "RasterPix.h"

namespace tovex::imaging {

enum OrientationResult : std::int32_t {
    kOrientationFound = 0,
    kOrientationUnknown = 1,  // too little text, or no clear answer
    kOrientationNoMemory = 8
};

// On kOrientationFound, *degrees is the clockwise turn (0, 90, 180 or 270, as a person sees the
// page) that sets the text upright. `resolution` in dots per inch (0: taken as 300).
OrientationResult FindTextOrientation(const Raster& page, std::int32_t resolution,
                                      std::int32_t* degrees);

}  // namespace tovex::imaging
