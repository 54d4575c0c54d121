// The content rectangle through Leptonica's connected components.
#include "ContentBounds.h"

#include <algorithm>

#include <leptonica/allheaders.h>

#include "LeptonicaPix.h"

namespace tovex::imaging {

namespace {

struct ContentBoxesRelease {
    void operator()(Boxa* boxes) const { boxaDestroy(&boxes); }
};

}  // namespace

ImagingResult FindLightContent(const GreyPlane& source, ContentRect& content) {
    // Cleared before any work, so a caller also finds an empty rectangle after NoMemory.
    content = {};
    const PixPtr grey = PixFromPlane(source);
    if (!grey)
        return ImagingResult::NoMemory;
    // Leptonica marks samples below the level: the inverse marks the light ones.
    const PixPtr light(pixThresholdToBinary(grey.get(), kContentLightLevel));
    if (!light || !pixInvert(light.get(), light.get()))
        return ImagingResult::NoMemory;
    const std::unique_ptr<Boxa, ContentBoxesRelease> boxes(pixConnCompBB(light.get(), 8));
    if (!boxes)
        return ImagingResult::NoMemory;
    // The bounds start inside out, so the first accepted box sets all four. If none is accepted,
    // right stays 0 and the test after the loop leaves the content empty.
    int left = source.width, top = source.height, right = 0, bottom = 0;
    const l_int32 count = boxaGetCount(boxes.get());
    for (l_int32 i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) != 0)
            continue;
        // Both sides must be short for a box to be skipped: a 1 × 3 line counts, a 2 × 2 speck
        // does not.
        if (w < kContentMinimumSpan && h < kContentMinimumSpan)
            continue;
        left = std::min(left, x);
        top = std::min(top, y);
        // Right and bottom are exclusive: x 10 with w 5 gives 15, so the width needs no added 1.
        right = std::max(right, x + w);
        bottom = std::max(bottom, y + h);
    }
    if (right > left && bottom > top)
        content = {left, top, right - left, bottom - top};
    return ImagingResult::Done;
}

}  // namespace tovex::imaging
