// Free rotation through Leptonica, whose rotations turn about an image's middle: the source is
// laid on a canvas whose middle is the source's centre and which reaches over the destination
// around the destination's centre, the canvas is turned, and the destination's part cut out.
#include "FreeRotation.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovex::imaging {

std::int32_t RotateAboutCentres(const Raster& source, const Raster& destination,
                                RotationCentre sourceCentre, RotationCentre destinationCentre,
                                double degrees) {
    if (source.bitsPerPixel != destination.bitsPerPixel || sourceCentre.x < 0 ||
        sourceCentre.y < 0 || sourceCentre.x > source.width || sourceCentre.y > source.height ||
        destinationCentre.x < 0 || destinationCentre.y < 0 ||
        destinationCentre.x > destination.width || destinationCentre.y > destination.height ||
        !std::isfinite(degrees))
        return 87;
    PixHolder page = PixFromRaster(source);
    if (!page)
        return 8;
    const std::int32_t depth = pixGetDepth(page.get());
    // Half the canvas each way: enough for the destination around its centre.
    const std::int32_t halfWidth =
        std::max(destinationCentre.x, destination.width - destinationCentre.x) + 1;
    const std::int32_t halfHeight =
        std::max(destinationCentre.y, destination.height - destinationCentre.y) + 1;
    PixHolder canvas(pixCreate(2 * halfWidth, 2 * halfHeight, depth));
    if (!canvas)
        return 8;
    pixRasterop(canvas.get(), halfWidth - sourceCentre.x, halfHeight - sourceCentre.y, source.width,
                source.height, PIX_SRC, page.get(), 0, 0);
    page.reset();
    PixHolder turned;
    if (std::fabs(degrees) < 1e-6) {
        turned = std::move(canvas);
    } else {
        const auto radians = static_cast<float>(degrees * std::numbers::pi / 180.0);
        turned.reset(pixRotate(canvas.get(), radians,
                               depth == 1 ? L_ROTATE_SAMPLING : L_ROTATE_AREA_MAP,
                               depth == 1 ? L_BRING_IN_WHITE : L_BRING_IN_BLACK, 0, 0));
        if (!turned)
            return 8;
    }
    PixHolder result(pixCreate(destination.width, destination.height, depth));
    if (!result)
        return 8;
    pixRasterop(result.get(), 0, 0, destination.width, destination.height, PIX_SRC, turned.get(),
                halfWidth - destinationCentre.x, halfHeight - destinationCentre.y);
    return PixToRaster(result.get(), destination) ? 0 : 87;
}

}  // namespace tovex::imaging
