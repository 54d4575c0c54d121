// Conversion tables: our own arithmetic, in double precision and rounded to the nearest level.
#include "GammaCurve.h"

#include <algorithm>
#include <cmath>

namespace tovex::imaging {

void FillGammaTable(const GammaCurve& curve, std::uint8_t* table, int length) {
    // Gamma 200 gives exponent 0.5, which lifts level 0.25 to 0.5; the ends 0 and 1 stay put.
    const double exponent = 100.0 / curve.gammaHundredths;
    const double slope = (128.0 + curve.contrast) / 128.0;
    for (int i = 0; i < length; ++i) {
        const double level = static_cast<double>(i) / (length - 1);
        const double shaped = (std::pow(level, exponent) - 0.5) * slope + 0.5;
        // Clamping comes before the narrowing to a byte, and it also keeps highest − entry from
        // going negative when the table is inverted.
        const double value = std::clamp(std::round(shaped * 255.0) + curve.brightness, 0.0,
                                        static_cast<double>(curve.highest));
        const int entry = static_cast<int>(value);
        table[i] = static_cast<std::uint8_t>(curve.invert ? curve.highest - entry : entry);
    }
}

}  // namespace tovex::imaging
