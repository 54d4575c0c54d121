// Ink counting through Leptonica: specks removed by size, then the pixels inside the margin band.
#include "InkCount.h"

#include <leptonica/allheaders.h>

#include "LeptonicaPix.h"
#include "RasterPix.h"

namespace tovex::imaging {

ImagingResult CountInk(const GreyPlane& source, int margin, int speck, std::int64_t& count) {
    count = 0;
    QuietLeptonica();
    // The band takes its margin from both sides, so at least one pixel must remain between them;
    // the product is 64-bit so that a large margin cannot overflow.
    if (2LL * margin >= source.width || 2LL * margin >= source.height)
        return ImagingResult::Done;  // the band covers the page
    Raster raster;
    raster.buffer = const_cast<std::uint8_t*>(source.data);
    raster.sync = static_cast<std::int32_t>(source.stride);
    raster.width = source.width;
    raster.height = source.height;
    raster.bitsPerPixel = 1;
    const PixPtr bits = PixFromRaster(raster);
    if (!bits)
        return ImagingResult::NoMemory;
    l_int32 changed = 0;
    // An area is kept when its width or its height exceeds the speck size: with speck 3, a 4 × 1
    // dash stays and a 3 × 3 dot goes. This runs before the clipping, so a stroke crossing the
    // margin is judged by its whole size and not by the piece left inside.
    const PixPtr kept(
        pixSelectBySize(bits.get(), speck, speck, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GT, &changed));
    if (!kept)
        return ImagingResult::NoMemory;
    Box* inner = boxCreate(margin, margin, source.width - 2 * margin, source.height - 2 * margin);
    if (inner == nullptr)
        return ImagingResult::NoMemory;
    const PixPtr middle(pixClipRectangle(kept.get(), inner, nullptr));
    boxDestroy(&inner);
    l_int32 pixels = 0;
    if (!middle || pixCountPixels(middle.get(), &pixels, nullptr) != 0)
        return ImagingResult::NoMemory;
    count = pixels;
    return ImagingResult::Done;
}

}  // namespace tovex::imaging
