// The description of one output image of a sheet, as the scan needs it: area, depth,
// resolution, dither, colour drop-out and emphasis per side and text enhancement. The records
// of all windows of a sheet fold into the heaviest one, which the scan is set up for.
#pragma once

#include <cstdint>

// 22 signed 32-bit fields in this order; each b* flag says whether the value after it is valid.
struct HEAVYIMAGEINFO {
    std::int32_t lFilled = 0;  // filled from a window's settings
    std::int32_t bArea = 0;    // position and size are valid
    std::int32_t lXpos = 0;
    std::int32_t lYpos = 0;
    std::int32_t lWidth = 0;
    std::int32_t lHeight = 0;
    std::int32_t lBps = 0;
    std::int32_t lSpp = 0;
    std::int32_t lXResolution = 0;
    std::int32_t lYResolution = 0;
    std::int32_t bDither = 0;
    std::int32_t lDither = 0;  // position of the Dither text in its choice
    std::int32_t bDropOutFront = 0;
    std::int32_t bDropOutBack = 0;
    std::int32_t lDropOutFront = 0;
    std::int32_t lDropOutBack = 0;
    std::int32_t bColorEmphasisFront = 0;
    std::int32_t bColorEmphasisBack = 0;
    std::int32_t lColorEmphasisFront = 0;
    std::int32_t lColorEmphasisBack = 0;
    std::int32_t bAE = 0;
    std::int32_t AE_mode = 0;  // text-enhancement mode
};
