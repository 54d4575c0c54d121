// Punch holes: the dark mask of the edge bands, its 8-connected components through Leptonica,
// the round ones of a hole's size kept; each is filled as the disc its box holds, a little
// widened to take the blurred rim, with the median colour of the bright paper just around it.
#include "PunchHoles.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define TOVEX_HOLES_SSE2 1
#endif

namespace tovex::imaging {

namespace {

struct Hole {
    double x, y, width, height;  // in the searched image's pixels
};

// The bits of 32 grey samples below `level` (1 to 255), sample 0 in the word's top bit as
// Leptonica keeps one-bit lines.
l_uint32 DarkWord(const std::uint8_t* samples, std::int32_t level) {
#ifdef TOVEX_HOLES_SSE2
    // v < level is min(v, level - 1) == v; the byte mask comes out sample 0 in bit 0.
    const __m128i below = _mm_set1_epi8(static_cast<char>(level - 1));
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + 16));
    std::uint32_t bits = static_cast<std::uint32_t>(
                             _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(first, below), first))) |
                         static_cast<std::uint32_t>(
                             _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(second, below), second)))
                             << 16;
    // Reversed, so that sample 0 is the top bit.
    bits = (bits >> 16) | (bits << 16);
    bits = ((bits & 0xFF00FF00u) >> 8) | ((bits & 0x00FF00FFu) << 8);
    bits = ((bits & 0xF0F0F0F0u) >> 4) | ((bits & 0x0F0F0F0Fu) << 4);
    bits = ((bits & 0xCCCCCCCCu) >> 2) | ((bits & 0x33333333u) << 2);
    bits = ((bits & 0xAAAAAAAAu) >> 1) | ((bits & 0x55555555u) << 1);
    return bits;
#else
    l_uint32 bits = 0;
    for (int i = 0; i < 32; ++i)
        bits |= static_cast<l_uint32>(samples[i] < level) << (31 - i);
    return bits;
#endif
}

// Dark pixels (1) of the page's edge bands (`band` pixels deep; the middle stays 0): one bit
// with the rarer value dark, else samples or luminances below the level.
PixHolder DarkBandMask(const Raster& raster, std::int32_t darkLevel, std::int32_t band) {
    PixHolder mask;
    if (raster.bitsPerPixel == 1) {
        mask = PixFromRaster(raster);
        if (!mask)
            return nullptr;
        l_int32 ones = 0;
        pixCountPixels(mask.get(), &ones, nullptr);
        if (static_cast<std::int64_t>(ones) * 2 >
            static_cast<std::int64_t>(raster.width) * raster.height)
            pixInvert(mask.get(), mask.get());
        if (raster.width > 2 * band && raster.height > 2 * band)
            pixRasterop(mask.get(), band, band, raster.width - 2 * band, raster.height - 2 * band,
                        PIX_CLR, nullptr, 0, 0);
        return mask;
    }
    mask.reset(pixCreate(raster.width, raster.height, 1));
    if (!mask)
        return nullptr;
    const std::int32_t wpl = pixGetWpl(mask.get());
    l_uint32* words = pixGetData(mask.get());
    const std::size_t stride = LineStride(raster);
    const std::size_t plane = raster.linePlanar ? static_cast<std::size_t>(raster.sync) : 1;
    const std::size_t step = raster.linePlanar ? 1 : 3;
    auto mark = [&](std::int32_t y, std::int32_t from, std::int32_t to) {
        const std::uint8_t* line = raster.buffer + stride * y;
        l_uint32* out = words + static_cast<std::size_t>(y) * wpl;
        std::int32_t x = from;
        if (raster.bitsPerPixel == 8 && darkLevel >= 1 && darkLevel <= 255) {
            // Grey: the whole words inside the span 32 samples at a time (the mask starts
            // clear), the rest one by one.
            for (; x < to && x % 32 != 0; ++x) {
                if (line[x] < darkLevel)
                    SET_DATA_BIT(out, x);
            }
            for (; x + 32 <= to; x += 32)
                out[x / 32] = DarkWord(line + x, darkLevel);
        }
        for (; x < to; ++x) {
            const std::uint8_t* pixel = raster.bitsPerPixel == 8 ? line + x : line + x * step;
            const std::uint8_t value = raster.bitsPerPixel == 8
                                           ? *pixel
                                           : Luminance(pixel[0], pixel[plane], pixel[2 * plane]);
            if (value < darkLevel)
                SET_DATA_BIT(out, x);
        }
    };
    for (std::int32_t y = 0; y < raster.height; ++y) {
        if (y < band || y >= raster.height - band || raster.width <= 2 * band) {
            mark(y, 0, raster.width);
        } else {
            mark(y, 0, band);
            mark(y, raster.width - band, raster.width);
        }
    }
    return mask;
}

std::int32_t BandPixels(std::int32_t resolution) {
    return static_cast<std::int32_t>(kHoleBandMillimetres * resolution / 25.4);
}

bool InEdgeBand(const Hole& hole, double band, std::int32_t width, std::int32_t height) {
    return hole.x + hole.width <= band || hole.x >= width - band || hole.y + hole.height <= band ||
           hole.y >= height - band;
}

// The pixels of the 8-connected component of `mask` whose bounding box is (x, y, w, h): the
// component is one of the components of that box cut out of the mask (its pixels all lie in
// the box, and no other component of the mask touches them), the one that fills the box's
// extent. -1 when that is not one component alone, -8 when memory runs out.
std::int32_t ComponentArea(Pix* mask, l_int32 x, l_int32 y, l_int32 w, l_int32 h) {
    BOX* box = boxCreate(x, y, w, h);
    if (box == nullptr)
        return -8;
    PixHolder clip(pixClipRectangle(mask, box, nullptr));
    boxDestroy(&box);
    if (!clip)
        return -8;
    PIXA* parts = nullptr;
    BOXA* boxes = pixConnComp(clip.get(), &parts, 8);
    if (boxes == nullptr)
        return -8;
    std::int32_t area = -1;
    std::int32_t spanning = 0;
    for (std::int32_t i = 0; i < boxaGetCount(boxes); ++i) {
        l_int32 bx, by, bw, bh;
        boxaGetBoxGeometry(boxes, i, &bx, &by, &bw, &bh);
        if (bx != 0 || by != 0 || bw != w || bh != h)
            continue;
        ++spanning;
        PixHolder part(pixaGetPix(parts, i, L_CLONE));
        l_int32 count = 0;
        if (!part || pixCountPixels(part.get(), &count, nullptr) != 0)
            area = -8;
        else if (area != -8)
            area = count;
    }
    pixaDestroy(&parts);
    boxaDestroy(&boxes);
    return spanning == 1 || area == -8 ? area : -1;
}

// The round blobs of a hole's size on the mask of the edge bands; -1 when memory runs out.
// The components are found as boxes alone (the mask's large ones, such as a dark backing
// along the edges, are never cut out); a blob of a hole's size is then cut out on its own.
std::int32_t FindHoles(Pix* mask, std::int32_t resolution, std::vector<Hole>* holes) {
    const double perMillimetre = resolution / 25.4;
    const double band = kHoleBandMillimetres * perMillimetre;
    const std::int32_t width = pixGetWidth(mask);
    const std::int32_t height = pixGetHeight(mask);
    BOXA* boxes = pixConnComp(mask, nullptr, 8);
    if (boxes == nullptr)
        return -1;
    const std::int32_t count = boxaGetCount(boxes);
    PIXA* parts = nullptr;  // every component cut out: only when a blob's box is shared
    std::int32_t result = 0;
    for (std::int32_t i = 0; i < count && result == 0; ++i) {
        l_int32 x, y, w, h;
        boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h);
        const double across = (w + h) / 2.0 / perMillimetre;
        if (across < kSmallestHoleMillimetres || across > kLargestHoleMillimetres)
            continue;
        if (std::min(w, h) * 4 < std::max(w, h) * 3)
            continue;  // not round
        std::int32_t area = ComponentArea(mask, x, y, w, h);
        if (area == -8) {
            result = -1;
            break;
        }
        if (area < 0) {
            if (parts == nullptr) {
                BOXA* again = pixConnComp(mask, &parts, 8);
                boxaDestroy(&again);
                if (parts == nullptr) {
                    result = -1;
                    break;
                }
            }
            PixHolder part(pixaGetPix(parts, i, L_CLONE));
            l_int32 counted = 0;
            if (part)
                pixCountPixels(part.get(), &counted, nullptr);
            area = counted;
        }
        const double fill = static_cast<double>(area) / (static_cast<double>(w) * h);
        if (fill < 0.65 || fill > 0.9)
            continue;  // a disc fills π/4 of its box
        const Hole hole{static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                        static_cast<double>(h)};
        if (x > 0 && y > 0 && x + w < width && y + h < height &&
            InEdgeBand(hole, band, width, height))
            holes->push_back(hole);
    }
    pixaDestroy(&parts);
    boxaDestroy(&boxes);
    return result;
}

bool InDisc(double px, double py, double cx, double cy, double rx, double ry) {
    const double dx = (px - cx) / rx;
    const double dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

std::uint8_t Median(std::vector<std::uint8_t>& values) {
    if (values.empty())
        return 255;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Fills the disc of `hole` (in page pixels), widened by `rim`, with the paper around it.
void FillHole(const Raster& page, const Hole& hole, double rim, std::int32_t darkLevel,
              bool oneBitPaperIsOne) {
    const double cx = hole.x + hole.width / 2.0;
    const double cy = hole.y + hole.height / 2.0;
    const double rx = hole.width / 2.0 + rim;
    const double ry = hole.height / 2.0 + rim;
    const double ring = rim + 3.0;
    const auto left = std::max<std::int32_t>(0, static_cast<std::int32_t>(cx - rx - ring));
    const auto top = std::max<std::int32_t>(0, static_cast<std::int32_t>(cy - ry - ring));
    const auto right =
        std::min<std::int32_t>(page.width - 1, static_cast<std::int32_t>(cx + rx + ring));
    const auto bottom =
        std::min<std::int32_t>(page.height - 1, static_cast<std::int32_t>(cy + ry + ring));
    const std::size_t stride = LineStride(page);
    const std::size_t plane = page.linePlanar ? static_cast<std::size_t>(page.sync) : 1;
    const std::size_t step = page.linePlanar ? 1 : 3;
    std::uint8_t paper[3] = {255, 255, 255};
    if (page.bitsPerPixel != 1) {
        std::vector<std::uint8_t> around[3];
        for (std::int32_t y = top; y <= bottom; ++y) {
            const std::uint8_t* line = page.buffer + stride * y;
            for (std::int32_t x = left; x <= right; ++x) {
                if (InDisc(x + 0.5, y + 0.5, cx, cy, rx, ry))
                    continue;
                if (page.bitsPerPixel == 8) {
                    if (line[x] >= darkLevel)
                        around[0].push_back(line[x]);
                    continue;
                }
                const std::uint8_t* pixel = line + x * step;
                const std::uint8_t red = pixel[0], green = pixel[plane], blue = pixel[2 * plane];
                if (Luminance(red, green, blue) >= darkLevel) {
                    around[0].push_back(red);
                    around[1].push_back(green);
                    around[2].push_back(blue);
                }
            }
        }
        for (int k = 0; k < 3; ++k)
            paper[k] = Median(around[k]);
    }
    for (std::int32_t y = top; y <= bottom; ++y) {
        std::uint8_t* line = page.buffer + stride * y;
        for (std::int32_t x = left; x <= right; ++x) {
            if (!InDisc(x + 0.5, y + 0.5, cx, cy, rx, ry))
                continue;
            if (page.bitsPerPixel == 1) {
                const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
                line[x / 8] = oneBitPaperIsOne ? (line[x / 8] | bit) : (line[x / 8] & ~bit);
            } else if (page.bitsPerPixel == 8) {
                line[x] = paper[0];
            } else {
                std::uint8_t* pixel = line + x * step;
                pixel[0] = paper[0];
                pixel[plane] = paper[1];
                pixel[2 * plane] = paper[2];
            }
        }
    }
}

// For one-bit pages: whether paper (the commoner value) is 1.
bool PaperIsOne(const Raster& page) {
    if (page.bitsPerPixel != 1)
        return true;
    std::int64_t ones = 0;
    const std::size_t stride = LineStride(page);
    for (std::int32_t y = 0; y < page.height; ++y) {
        const std::uint8_t* line = page.buffer + stride * y;
        for (std::int32_t x = 0; x < page.width; ++x)
            ones += (line[x / 8] >> (7 - x % 8)) & 1;
    }
    return ones * 2 >= static_cast<std::int64_t>(page.width) * page.height;
}

void FillScaled(const HolePage& page, const std::vector<Hole>& holes, const HolePage& reference) {
    const double scaleX = reference.resolution > 0 && page.resolution > 0
                              ? static_cast<double>(page.resolution) / reference.resolution
                              : static_cast<double>(page.raster.width) / reference.raster.width;
    const double scaleY = reference.resolution > 0 && page.resolution > 0
                              ? scaleX
                              : static_cast<double>(page.raster.height) / reference.raster.height;
    const bool paperIsOne = PaperIsOne(page.raster);
    for (const Hole& hole : holes) {
        const Hole scaled{hole.x * scaleX, hole.y * scaleY, hole.width * scaleX,
                          hole.height * scaleY};
        FillHole(page.raster, scaled, std::max(scaleX, scaleY), 128, paperIsOne);
    }
}

// The part of an 8-bit page its paper covers when the paper lies on the dark backing (at least
// three quarters of the page's border dark, as a sheet scanned with the backing round it): the
// rows and columns at least half of whose samples are light. The whole page otherwise, and for
// one-bit and colour pages. The edge bands are measured from the paper's edges, so that a hole
// near the edge of a sheet lies in them however much backing surrounds the sheet (a skewed
// sheet's turned box has up to a few centimetres of it beside each edge).
Raster PaperPart(const Raster& raster, std::int32_t darkLevel) {
    if (raster.bitsPerPixel != 8 || raster.width < 3 || raster.height < 3 || !RasterBytes(raster))
        return raster;
    auto at = [&](std::int32_t x, std::int32_t y) {
        return raster.buffer[static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.sync) +
                             static_cast<std::size_t>(x)];
    };
    std::vector<std::int32_t> lightInRow(static_cast<std::size_t>(raster.height), 0);
    std::vector<std::int32_t> lightInColumn(static_cast<std::size_t>(raster.width), 0);
    for (std::int32_t y = 0; y < raster.height; ++y)
        for (std::int32_t x = 0; x < raster.width; ++x)
            if (at(x, y) >= darkLevel) {
                ++lightInRow[static_cast<std::size_t>(y)];
                ++lightInColumn[static_cast<std::size_t>(x)];
            }
    const std::int64_t borderLight = std::int64_t{lightInRow.front()} + lightInRow.back() +
                                     lightInColumn.front() + lightInColumn.back();
    const std::int64_t border = 2 * (std::int64_t{raster.width} + raster.height);
    if (4 * borderLight > border)
        return raster;
    auto span = [](const std::vector<std::int32_t>& light, std::int32_t across, std::int32_t* first,
                   std::int32_t* last) {
        *first = -1;
        for (std::size_t i = 0; i < light.size(); ++i)
            if (2 * light[i] >= across) {
                if (*first < 0)
                    *first = static_cast<std::int32_t>(i);
                *last = static_cast<std::int32_t>(i);
            }
        return *first >= 0;
    };
    std::int32_t top = 0, bottom = 0, left = 0, right = 0;
    if (!span(lightInRow, raster.width, &top, &bottom) ||
        !span(lightInColumn, raster.height, &left, &right))
        return raster;
    Raster paper = raster;
    paper.buffer += static_cast<std::size_t>(top) * static_cast<std::size_t>(raster.sync) +
                    static_cast<std::size_t>(left);
    paper.width = right - left + 1;
    paper.height = bottom - top + 1;
    return paper;
}

}  // namespace

std::int32_t RemoveHoles(const HolePage& page, std::int32_t darkLevel, bool dithered) {
    if (page.resolution < 1)
        return -87;
    Raster paper;
    try {
        paper = PaperPart(page.raster, darkLevel);
    } catch (const std::bad_alloc&) {
        return -8;
    }
    PixHolder mask = DarkBandMask(paper, darkLevel, BandPixels(page.resolution));
    if (!mask)
        return -8;
    if (dithered) {
        const auto size = std::max<std::int32_t>(
            2, static_cast<std::int32_t>(std::lround(0.3 * page.resolution / 25.4)));
        mask.reset(pixOpenBrick(nullptr, mask.get(), size, size));
        if (!mask)
            return -8;
    }
    std::vector<Hole> holes;
    if (FindHoles(mask.get(), page.resolution, &holes) != 0)
        return -8;
    const bool paperIsOne = PaperIsOne(paper);
    const double rim = std::max(1.0, 0.2 * page.resolution / 25.4);
    for (const Hole& hole : holes)
        FillHole(paper, hole, rim, darkLevel, paperIsOne);
    return static_cast<std::int32_t>(holes.size());
}

std::int32_t RemoveHolesByReference(const HolePage& page, const HolePage* added,
                                    const HolePage& reference) {
    if (reference.raster.bitsPerPixel != 1 || reference.resolution < 1)
        return -87;
    PixHolder mask = DarkBandMask(reference.raster, 128, BandPixels(reference.resolution));
    if (!mask)
        return -8;
    std::vector<Hole> holes;
    if (FindHoles(mask.get(), reference.resolution, &holes) != 0)
        return -8;
    FillScaled(page, holes, reference);
    if (added != nullptr)
        FillScaled(*added, holes, reference);
    return static_cast<std::int32_t>(holes.size());
}

}  // namespace tovex::imaging
