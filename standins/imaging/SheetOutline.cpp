// The sheet through Leptonica's connected components of the light samples.
#include "SheetOutline.h"

#include <leptonica/allheaders.h>

#include "LeptonicaPix.h"

namespace tovex::imaging {

namespace {

// Marks the light samples of a grey plane as a one-bit image, splits that into connected
// components and keeps the one with the largest bounding box. FindSheet then reads that
// component's own mask, so other light areas inside the same box do not widen the outline. The two
// release structs let std::unique_ptr free Leptonica's arrays on each return path.
struct BoxesRelease {
    void operator()(Boxa* boxes) const { boxaDestroy(&boxes); }
};
struct ComponentsRelease {
    void operator()(Pixa* components) const { pixaDestroy(&components); }
};

}  // namespace

ImagingResult FindSheet(const GreyPlane& source, SheetOutline& sheet) {
    sheet = {};
    sheet.spans.assign(static_cast<std::size_t>(source.height), SheetSpan{});
    const PixPtr grey = PixFromPlane(source);
    if (!grey)
        return ImagingResult::NoMemory;
    // Leptonica marks samples below the level: the inverse marks the light ones.
    const PixPtr light(pixThresholdToBinary(grey.get(), kContentLightLevel));
    if (!light || !pixInvert(light.get(), light.get()))
        return ImagingResult::NoMemory;
    // Box i and component i describe the same area, so the index chosen from the boxes also
    // fetches the mask.
    Pixa* found = nullptr;
    const std::unique_ptr<Boxa, BoxesRelease> boxes(pixConnCompPixa(light.get(), &found, 8));
    const std::unique_ptr<Pixa, ComponentsRelease> components(found);
    if (!boxes || !components)
        return ImagingResult::NoMemory;
    l_int32 largest = -1;
    long long largestArea = 0;
    const l_int32 count = boxaGetCount(boxes.get());
    for (l_int32 i = 0; i < count; ++i) {
        l_int32 x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) != 0)
            continue;
        const long long area = static_cast<long long>(w) * h;
        // Strictly greater: of boxes equal in size the first one stays.
        if (area > largestArea) {
            largestArea = area;
            largest = i;
        }
    }
    if (largest < 0)
        return ImagingResult::Done;
    l_int32 x = 0, y = 0, w = 0, h = 0;
    boxaGetBoxGeometry(boxes.get(), largest, &x, &y, &w, &h);
    // L_CLONE adds a reference to the mask instead of copying its pixels.
    const PixPtr mask(pixaGetPix(components.get(), largest, L_CLONE));
    if (!mask)
        return ImagingResult::NoMemory;
    sheet.box = {x, y, w, h};
    for (l_int32 row = 0; row < h; ++row) {
        SheetSpan& span = sheet.spans[static_cast<std::size_t>(y + row)];
        for (l_int32 column = 0; column < w; ++column) {
            l_uint32 value = 0;
            pixGetPixel(mask.get(), column, row, &value);
            if (value == 0)
                continue;
            // True only at the line's first pixel, while the span is still 0 to -1. With x 40 and
            // pixels in columns 3 and 9, the span becomes 43 to 43, then 43 to 49.
            if (span.right < span.left)
                span.left = x + column;
            span.right = x + column;
        }
    }
    return ImagingResult::Done;
}

}  // namespace tovex::imaging
