// 3 × 3 filters. Leptonica's rank filter and block convolution keep running sums whose answers
// near a line depend on the image's height, which would make bands differ from the whole image,
// so the median and the mean (rounded) are taken here from the nine samples, a line at a time
// straight into the target; the one-bit patterns go through Leptonica's hit-and-miss transform, on
// a border of paper.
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

// The lines of `source` through `line`, which writes one output line from the three source lines
// around it (edge lines repeated), `width` samples, into `out`. A target overlapping the source
// is written from a copy of the source.
template <class Line>
ImagingResult Filter3(const GreyPlane& source, const GreyTarget& target, Line line) {
    const int width = source.width;
    const int height = source.height;
    const std::uint8_t* data = source.data;
    std::size_t stride = source.stride;
    std::vector<std::uint8_t> copy;
    const std::size_t spanned = stride * static_cast<std::size_t>(height - 1) + width;
    const std::size_t written = target.stride * static_cast<std::size_t>(height - 1) + width;
    if (target.data < data + spanned && data < target.data + written) {
        copy.resize(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(copy.data() + static_cast<std::size_t>(y) * width, data + y * stride,
                        static_cast<std::size_t>(width));
        data = copy.data();
        stride = static_cast<std::size_t>(width);
    }
    for (int y = 0; y < height; ++y)
        line(data + std::max(y - 1, 0) * stride, data + y * stride,
             data + std::min(y + 1, height - 1) * stride, width, target.data + y * target.stride);
    return ImagingResult::Done;
}

// The median of three.
inline std::uint8_t Middle(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// One line of the 3 × 3 median. Each column of three is sorted first; the median of the nine is
// then the middle of the largest of the three lows, the middle of the three middles and the
// smallest of the three highs. The columns are kept with the edge ones repeated on both sides,
// so that every loop runs over whole lines (and the compiler works on many samples at a time).
struct MedianLine {
    std::vector<std::uint8_t> low, middle, high;

    void operator()(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below,
                    int width, std::uint8_t* out) {
        const auto padded = static_cast<std::size_t>(width) + 2;
        low.resize(padded);
        middle.resize(padded);
        high.resize(padded);
        std::uint8_t* lo = low.data() + 1;
        std::uint8_t* mid = middle.data() + 1;
        std::uint8_t* hi = high.data() + 1;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t a = above[x], b = at[x], c = below[x];
            lo[x] = std::min(std::min(a, b), c);
            hi[x] = std::max(std::max(a, b), c);
            mid[x] = Middle(a, b, c);
        }
        for (std::uint8_t* column : {lo, mid, hi}) {
            column[-1] = column[0];
            column[width] = column[width - 1];
        }
        for (int x = 0; x < width; ++x) {
            const std::uint8_t lows = std::max(std::max(lo[x - 1], lo[x]), lo[x + 1]);
            const std::uint8_t highs = std::min(std::min(hi[x - 1], hi[x]), hi[x + 1]);
            out[x] = Middle(lows, Middle(mid[x - 1], mid[x], mid[x + 1]), highs);
        }
    }
};

// One line of the 3 × 3 mean, rounded: the sums of the columns of three first.
struct MeanLine {
    std::vector<std::uint16_t> sums;

    void operator()(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below,
                    int width, std::uint8_t* out) {
        sums.resize(static_cast<std::size_t>(width) + 2);
        std::uint16_t* sum = sums.data() + 1;
        for (int x = 0; x < width; ++x)
            sum[x] = static_cast<std::uint16_t>(above[x] + at[x] + below[x]);
        sum[-1] = sum[0];
        sum[width] = sum[width - 1];
        for (int x = 0; x < width; ++x)
            out[x] = static_cast<std::uint8_t>((sum[x - 1] + sum[x] + sum[x + 1] + 4) / 9);
    }
};

// The pixels of `pix` that match `pattern` (3 × 3, centre in the middle), or null.
PixPtr Matches(Pix* pix, const char* pattern) {
    const SelPtr sel(selCreateFromString(pattern, 3, 3, nullptr));
    if (!sel)
        return nullptr;
    return PixPtr(pixHMT(nullptr, pix, sel.get()));
}

}  // namespace

ImagingResult MedianFilter3(const GreyPlane& source, const GreyTarget& target) {
    return Filter3(source, target, MedianLine{});
}

ImagingResult AverageFilter3(const GreyPlane& source, const GreyTarget& target) {
    return Filter3(source, target, MeanLine{});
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
