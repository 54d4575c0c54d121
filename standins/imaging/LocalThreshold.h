// Adaptive local-threshold binarisation (the algorithm of lumalib32.dll): each grey sample is
// compared with a level from its neighbourhood's mean and spread (Sauvola's method, through
// Leptonica), so that text on an uneven or shaded ground comes out clean. It writes the
// complement of the usual polarity: ink (dark) is 1, paper 0.
#pragma once

#include <cstdint>

#include "RasterPix.h"

namespace tovex::imaging {

struct LocalThresholdSettings {
    std::int32_t windowSize = 21;   // pixels across the neighbourhood (odd; even rounds down)
    float factor = 0.1f;            // Sauvola's k: how far below the mean the level lies
    std::int32_t whiteLevel = 245;  // samples at or above are paper whatever the neighbourhood
    std::int32_t blackLevel = 25;   // samples at or below are ink whatever the neighbourhood
};

// `grey` 8 bits, `bits` one bit of the same size. 0 done, 8 out of memory, 87 bad settings.
std::int32_t BinariseLocally(const Raster& grey, const Raster& bits,
                             const LocalThresholdSettings& settings);

}  // namespace tovex::imaging
