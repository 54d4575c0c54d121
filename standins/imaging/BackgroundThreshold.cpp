// Background normalisation and threshold through Leptonica. The median sample tells a dark
// ground; a page too small for the normalisation's tiles is thresholded as it is.
#include "BackgroundThreshold.h"

#include <leptonica/allheaders.h>

namespace tovex::imaging {

namespace {

std::int32_t MedianSample(Pix* grey) {
    NUMA* histogram = pixGetGrayHistogram(grey, 1);
    if (histogram == nullptr)
        return 255;
    l_float32 total = 0;
    numaGetSum(histogram, &total);
    l_float32 running = 0;
    std::int32_t sample = 255;
    for (std::int32_t value = 0; value < 256; ++value) {
        l_float32 count = 0;
        numaGetFValue(histogram, value, &count);
        running += count;
        if (running * 2 >= total) {
            sample = value;
            break;
        }
    }
    numaDestroy(&histogram);
    return sample;
}

}  // namespace

std::int32_t BinariseOnBackground(const Raster& grey, const Raster& bits, std::int32_t brightness) {
    if (brightness < 1 || brightness > 255)
        brightness = 128;
    PixHolder page = PixFromRaster(grey);
    if (!page)
        return 8;
    const bool darkGround = MedianSample(page.get()) < 128;
    if (darkGround)
        pixInvert(page.get(), page.get());
    PixHolder normalised;
    if (grey.width >= 32 && grey.height >= 32)
        normalised.reset(pixBackgroundNormSimple(page.get(), nullptr, nullptr));
    Pix* source = normalised ? normalised.get() : page.get();
    // 1 below the level: ink 1.
    PixHolder result(pixThresholdToBinary(source, 256 - brightness));
    if (!result)
        return 8;
    if (!PixToRaster(result.get(), bits))
        return 87;
    return darkGround ? 1 : 0;
}

}  // namespace tovex::imaging
