// Conversion tables: the straight line moved by gamma, contrast and brightness, as the
// image-processing library's GetGammaData makes them (see QorIpExports.h for the arguments).
#pragma once

#include <cstdint>

namespace tovex::imaging {

struct GammaCurve {
    int brightness = 0;         // -255 to 255, added to the output
    int contrast = 0;           // -127 to 127: slope (128 + contrast) ÷ 128 about the middle
    int gammaHundredths = 100;  // 1 to 1000: the input raised to the power 100 ÷ gamma
    bool invert = false;        // entry e becomes highest − e
    int highest = 255;          // 1 to 255: the largest output
};

// Fills `length` entries (2 to 65536), entry i for the input level i ÷ (length − 1).
void FillGammaTable(const GammaCurve& curve, std::uint8_t* table, int length);

}  // namespace tovex::imaging
