// Sauvola binarisation through Leptonica, with the fixed white and black levels applied after
// it. A block too small for the window takes a smaller one; one too small for any takes the
// middle of the white and black levels as a plain threshold.
#include "LocalThreshold.h"

#include <leptonica/allheaders.h>

#include <algorithm>

namespace tovex::imaging {

std::int32_t BinariseLocally(const Raster& grey, const Raster& bits,
                             const LocalThresholdSettings& settings) {
    if (settings.windowSize < 3 || settings.factor < 0.0f || settings.factor > 1.0f ||
        settings.whiteLevel < 0 || settings.blackLevel > 255 ||
        settings.blackLevel >= settings.whiteLevel)
        return 87;
    PixHolder page = PixFromRaster(grey);
    if (!page)
        return 8;
    std::int32_t half =
        std::min({settings.windowSize / 2, (grey.width - 3) / 2, (grey.height - 3) / 2});
    Pix* result = nullptr;
    if (half >= 2) {
        if (pixSauvolaBinarize(page.get(), half, settings.factor, 1, nullptr, nullptr, nullptr,
                               &result) != 0)
            return 8;
    } else {
        result = pixThresholdToBinary(page.get(), (settings.whiteLevel + settings.blackLevel) / 2);
    }
    PixHolder ink(result);
    if (!ink)
        return 8;
    // The fixed levels win over the neighbourhood.
    const std::int32_t wpl = pixGetWpl(ink.get());
    l_uint32* words = pixGetData(ink.get());
    for (std::int32_t y = 0; y < grey.height; ++y) {
        const std::uint8_t* line = grey.buffer + LineStride(grey) * y;
        l_uint32* out = words + static_cast<std::size_t>(y) * wpl;
        for (std::int32_t x = 0; x < grey.width; ++x) {
            if (line[x] >= settings.whiteLevel)
                CLEAR_DATA_BIT(out, x);
            else if (line[x] <= settings.blackLevel)
                SET_DATA_BIT(out, x);
        }
    }
    return PixToRaster(ink.get(), bits) ? 0 : 87;
}

}  // namespace tovex::imaging
