// Orientation through Leptonica, which wants text at 150 to 300 dots per inch: a finer page is
// halved first, a coarser one doubled.
#include "TextOrientation.h"

#include <leptonica/allheaders.h>

namespace tovex::imaging {

// Copies the page into a Leptonica image, makes the rarer value ink, scales it towards the
// detector's range, and maps the detector's decision to a clockwise turn. The steps build on one
// another: polarity is settled on the full page before any scaling. *degrees stays 0 on each
// result other than kOrientationFound.
OrientationResult FindTextOrientation(const Raster& page, std::int32_t resolution,
                                      std::int32_t* degrees) {
    *degrees = 0;
    PixHolder pix = PixFromRaster(page);
    if (!pix)
        return kOrientationNoMemory;
    l_int32 ones = 0;
    pixCountPixels(pix.get(), &ones, nullptr);
    // Counted in 64 bits, since twice the ones or width times height can exceed 32. Exactly half
    // set is left as it is.
    if (static_cast<std::int64_t>(ones) * 2 > static_cast<std::int64_t>(page.width) * page.height)
        pixInvert(pix.get(), pix.get());
    if (resolution <= 0)
        resolution = 300;
    // 600 is halved once to 300, 1200 twice; 400 stays.
    while (resolution > 400) {
        pix.reset(pixReduceRankBinary2(pix.get(), 1, nullptr));
        if (!pix)
            return kOrientationNoMemory;
        resolution /= 2;
    }
    if (resolution < 150) {
        pix.reset(pixExpandBinaryReplicate(pix.get(), 2, 2));
        if (!pix)
            return kOrientationNoMemory;
    }
    l_float32 up = 0;
    l_float32 left = 0;
    // Zeros here and below select Leptonica's default minimum counts and confidences.
    if (pixOrientDetect(pix.get(), &up, &left, 0, 0) != 0)
        return kOrientationUnknown;
    l_int32 orientation = L_TEXT_ORIENT_UNKNOWN;
    if (makeOrientDecision(up, left, 0.0f, 0.0f, &orientation, 0) != 0)
        return kOrientationUnknown;
    switch (orientation) {
        case L_TEXT_ORIENT_UP:
            *degrees = 0;
            return kOrientationFound;
        case L_TEXT_ORIENT_LEFT:
            *degrees = 90;
            return kOrientationFound;
        case L_TEXT_ORIENT_DOWN:
            *degrees = 180;
            return kOrientationFound;
        case L_TEXT_ORIENT_RIGHT:
            *degrees = 270;
            return kOrientationFound;
        default:
            return kOrientationUnknown;
    }
}

}  // namespace tovex::imaging
