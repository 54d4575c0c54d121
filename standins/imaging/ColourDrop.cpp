// Colour to grey with the custom colour drop-out and emphasis: our own arithmetic.
#include "ColourDrop.h"

#include <cstdlib>

#include "RasterPix.h"

namespace tovex::imaging {

void DropColourLine(const ColourDrop& drop, const std::uint8_t* red, const std::uint8_t* green,
                    const std::uint8_t* blue, std::size_t step, int width, std::uint8_t* grey) {
    const std::uint8_t treated = drop.dropOut ? 255 : 0;
    for (int x = 0; x < width; ++x) {
        const int r = red[x * step], g = green[x * step], b = blue[x * step];
        // The bounds are inclusive and each channel is tested by itself, so the matching colours
        // fill a box: with red 200 and range 10, red passes from 190 to 210. Range 0 matches only
        // the exact colour.
        const bool close = std::abs(r - drop.red) <= drop.range &&
                           std::abs(g - drop.green) <= drop.range &&
                           std::abs(b - drop.blue) <= drop.range;
        grey[x] = close ? treated : Luminance(red[x * step], green[x * step], blue[x * step]);
    }
}

}  // namespace tovex::imaging
