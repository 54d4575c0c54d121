// 3 × 3 filters. Leptonica's rank filter and block convolution keep running sums whose answers
// near a line depend on the image's height, which would make bands differ from the whole image,
// so the median (a network of exchanges) and the mean (rounded) are taken here from the nine
// samples; the one-bit patterns go through Leptonica's hit-and-miss transform, on a border of
// paper.
#include "NeighbourhoodFilters.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "LeptonicaPix.h"
#include "RasterPix.h"

namespace tovex::imaging {

namespace {

struct SelRelease {
    void operator()(Sel* sel) const { selDestroy(&sel); }
};
using SelPtr = std::unique_ptr<Sel, SelRelease>;

// Each sample from its nine neighbours (edge samples repeated), through `combine`.
template <class Combine>
ImagingResult Filter3(const GreyPlane& source, const GreyTarget& target, Combine combine) {
    const int width = source.width;
    const int height = source.height;
    // Through a copy: the target may be the source's own buffer.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
    std::uint8_t window[9];
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* rows[3] = {source.data + std::max(y - 1, 0) * source.stride,
                                       source.data + y * source.stride,
                                       source.data + std::min(y + 1, height - 1) * source.stride};
        for (int x = 0; x < width; ++x) {
            const int columns[3] = {std::max(x - 1, 0), x, std::min(x + 1, width - 1)};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    window[r * 3 + c] = rows[r][columns[c]];
            out[static_cast<std::size_t>(y) * width + x] = combine(window);
        }
    }
    for (int y = 0; y < height; ++y)
        std::memcpy(target.data + y * target.stride,
                    out.data() + static_cast<std::size_t>(y) * width,
                    static_cast<std::size_t>(width));
    return ImagingResult::Done;
}

// Orders a pair.
inline void OrderPair(std::uint8_t& low, std::uint8_t& high) {
    const std::uint8_t a = low;
    low = std::min(a, high);
    high = std::max(a, high);
}

// The fifth of nine samples (a median network of 19 exchanges).
std::uint8_t MedianOfNine(std::uint8_t* p) {
    OrderPair(p[1], p[2]);
    OrderPair(p[4], p[5]);
    OrderPair(p[7], p[8]);
    OrderPair(p[0], p[1]);
    OrderPair(p[3], p[4]);
    OrderPair(p[6], p[7]);
    OrderPair(p[1], p[2]);
    OrderPair(p[4], p[5]);
    OrderPair(p[7], p[8]);
    OrderPair(p[0], p[3]);
    OrderPair(p[5], p[8]);
    OrderPair(p[4], p[7]);
    OrderPair(p[3], p[6]);
    OrderPair(p[1], p[4]);
    OrderPair(p[2], p[5]);
    OrderPair(p[4], p[7]);
    OrderPair(p[4], p[2]);
    OrderPair(p[6], p[4]);
    OrderPair(p[4], p[2]);
    return p[4];
}

// The pixels of `pix` that match `pattern` (3 × 3, centre in the middle), or null.
PixPtr Matches(Pix* pix, const char* pattern) {
    const SelPtr sel(selCreateFromString(pattern, 3, 3, nullptr));
    if (!sel)
        return nullptr;
    return PixPtr(pixHMT(nullptr, pix, sel.get()));
}

}  // namespace

ImagingResult MedianFilter3(const GreyPlane& source, const GreyTarget& target) {
    return Filter3(source, target, MedianOfNine);
}

ImagingResult AverageFilter3(const GreyPlane& source, const GreyTarget& target) {
    return Filter3(source, target, [](const std::uint8_t* p) {
        const int sum = p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + p[7] + p[8];
        return static_cast<std::uint8_t>((sum + 4) / 9);
    });
}

ImagingResult FilterBits(const GreyPlane& source, unsigned what, const GreyTarget& target) {
    QuietLeptonica();
    Raster raster;
    raster.buffer = const_cast<std::uint8_t*>(source.data);
    raster.sync = static_cast<std::int32_t>(source.stride);
    raster.width = source.width;
    raster.height = source.height;
    raster.bitsPerPixel = 1;
    const PixPtr bits = PixFromRaster(raster);
    if (!bits)
        return ImagingResult::NoMemory;
    // Paper around the plane, two pixels wide, so that the patterns see it beyond every edge
    // and no pinhole is filled in the border itself.
    PixPtr page(pixAddBorder(bits.get(), 2, 0));
    if (!page)
        return ImagingResult::NoMemory;
    if ((what & kBitsCleanDots) != 0) {
        // x: ink, o: paper; the capital is the centre.
        const PixPtr dots = Matches(page.get(), "ooooXoooo");
        const PixPtr holes = Matches(page.get(), "xxxxOxxxx");
        if (!dots || !holes)
            return ImagingResult::NoMemory;
        pixXor(page.get(), page.get(), dots.get());
        pixOr(page.get(), page.get(), holes.get());
    }
    if ((what & kBitsThicken) != 0) {
        const PixPtr across = Matches(page.get(), "   oXo   ");
        const PixPtr down = Matches(page.get(), " o  X  o ");
        if (!across || !down)
            return ImagingResult::NoMemory;
        // Each match gives its right neighbour (across) or the pixel below it (down) ink, so a
        // line depends on the three lines above it and the one below.
        const PixPtr right(pixTranslate(nullptr, across.get(), 1, 0, L_BRING_IN_WHITE));
        const PixPtr below(pixTranslate(nullptr, down.get(), 0, 1, L_BRING_IN_WHITE));
        if (!right || !below)
            return ImagingResult::NoMemory;
        pixOr(page.get(), page.get(), right.get());
        pixOr(page.get(), page.get(), below.get());
    }
    const PixPtr inner(pixRemoveBorder(page.get(), 2));
    if (!inner)
        return ImagingResult::NoMemory;
    CopyPixLines(inner.get(), target);
    return ImagingResult::Done;
}

}  // namespace tovex::imaging
