// Rotation by any angle about a chosen centre (the algorithm of Pivolt.dll): the source's centre
// lands on the destination's centre, turned clockwise by a positive angle in degrees as a person
// sees the page; interpolated for grey and colour, nearest pixel for one bit. Destination pixels
// that come from outside the source are 0.
#pragma once

#include <cstdint>

#include "RasterPix.h"

namespace tovex::imaging {

struct RotationCentre {
    std::int32_t x;
    std::int32_t y;
};

// 0 done, 8 out of memory, 87 the two rasters differ in depth or a centre lies outside its
// raster.
std::int32_t RotateAboutCentres(const Raster& source, const Raster& destination,
                                RotationCentre sourceCentre, RotationCentre destinationCentre,
                                double degrees);

}  // namespace tovex::imaging
