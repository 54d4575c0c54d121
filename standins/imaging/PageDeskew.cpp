// Deskew: one pass over the page counts its dark pixels by row and column and makes a one-bit
// image of them, reduced by two on pages above 2,000 pixels a side (a pixel dark when any of its
// four is), on which the sweep and search of projection profiles (SkewSearch, Leptonica's
// arithmetic without its sheared images) measures the angle; the sheet's four edges against a
// dark backing refine it; the page is turned a line at a time straight into the destination
// (PageTurn), and the sheet is found from the dark counts of the lines written. Nothing the size
// of the page is allocated beside the destination.
#include "PageDeskew.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <optional>
#include <tuple>
#include <vector>

#include "PageTurn.h"
#include "SkewSearch.h"

namespace tovex::imaging {

namespace {

// Below this confidence Leptonica's angle is a guess.
constexpr float kLeastConfidence = 2.0f;
// Share of the border that must be dark for the page to count as a sheet on a backing.
constexpr double kBackingShare = 0.75;
// The most lines the cut of a straightened sheet leaves out at each side (SheetBox).
constexpr std::int32_t kEdgeTrim = 1;

// The grey of a raster's lines: 8-bit lines as they are, colour by luminance, one bit 0 for 1
// (dark) and 255 for 0.
class GreyLines {
public:
    explicit GreyLines(const Raster& raster)
        : raster_(raster),
          stride_(LineStride(raster)),
          line_(raster.bitsPerPixel == 8 ? 0 : static_cast<std::size_t>(raster.width)) {}

    const std::uint8_t* Line(std::int32_t y) { return Line(raster_.buffer + stride_ * y); }

    // The grey of the line at `bytes`, laid out as the raster's lines.
    const std::uint8_t* Line(const std::uint8_t* bytes) {
        const std::int32_t width = raster_.width;
        if (raster_.bitsPerPixel == 8)
            return bytes;
        std::uint8_t* out = line_.data();
        if (raster_.bitsPerPixel == 1) {
            for (std::int32_t x = 0; x < width; ++x)
                out[x] = ((bytes[x >> 3] >> (7 - (x & 7))) & 1) != 0 ? 0 : 255;
        } else if (raster_.linePlanar) {
            const std::uint8_t* green = bytes + raster_.sync;
            const std::uint8_t* blue = green + raster_.sync;
            for (std::int32_t x = 0; x < width; ++x)
                out[x] = Luminance(bytes[x], green[x], blue[x]);
        } else {
            for (std::int32_t x = 0; x < width; ++x)
                out[x] = Luminance(bytes[3 * x], bytes[3 * x + 1], bytes[3 * x + 2]);
        }
        return out;
    }

    std::uint8_t At(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* bytes = raster_.buffer + stride_ * y;
        if (raster_.bitsPerPixel == 8)
            return bytes[x];
        if (raster_.bitsPerPixel == 1)
            return ((bytes[x >> 3] >> (7 - (x & 7))) & 1) != 0 ? 0 : 255;
        if (raster_.linePlanar)
            return Luminance(bytes[x], bytes[raster_.sync + x], bytes[2 * raster_.sync + x]);
        return Luminance(bytes[3 * x], bytes[3 * x + 1], bytes[3 * x + 2]);
    }

private:
    Raster raster_;
    std::size_t stride_;
    std::vector<std::uint8_t> line_;
};

// The line loops of the dark counts and of the reduction, written so that the compiler takes
// many samples at a time, and compiled again for AVX2 (same results), used when the processor
// has it.
[[gnu::always_inline]] inline std::int32_t CountDarkBody(const std::uint8_t* __restrict grey,
                                                         std::size_t width, std::int32_t level,
                                                         std::uint8_t* __restrict dark,
                                                         std::uint8_t* __restrict columns,
                                                         std::size_t from = 0) {
    std::int32_t count = 0;
    for (std::size_t x = from; x < width; ++x) {
        const std::uint8_t d = grey[x] < level ? 1 : 0;
        dark[x] = d;
        columns[x] += d;
        count += d;
    }
    return count;
}

[[gnu::always_inline]] inline void MergePairsBody(const std::uint8_t* __restrict upper,
                                                  const std::uint8_t* __restrict lower,
                                                  std::size_t pairs,
                                                  std::uint8_t* __restrict merged) {
    for (std::size_t x = 0; x < pairs; ++x)
        merged[x] = static_cast<std::uint8_t>(upper[2 * x] | upper[2 * x + 1] | lower[2 * x] |
                                              lower[2 * x + 1]);
}

std::int32_t CountDarkPortable(const std::uint8_t* grey, std::size_t width, std::int32_t level,
                               std::uint8_t* dark, std::uint8_t* columns) {
    return CountDarkBody(grey, width, level, dark, columns);
}

void MergePairsPortable(const std::uint8_t* upper, const std::uint8_t* lower, std::size_t pairs,
                        std::uint8_t* merged) {
    MergePairsBody(upper, lower, pairs, merged);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// 32 samples an instruction: a sample is dark when it is at most level − 1; the mark is the
// comparison's mask and 1, the column's count goes up by subtracting the mask (−1), and the
// line's count is the sum of the marks.
__attribute__((target("avx2"))) std::int32_t CountDarkAvx2(const std::uint8_t* grey,
                                                           std::size_t width, std::int32_t level,
                                                           std::uint8_t* dark,
                                                           std::uint8_t* columns) {
    if (level < 1 || level > 255)
        return CountDarkBody(grey, width, level, dark, columns);
    const __m256i highest = _mm256_set1_epi8(static_cast<char>(level - 1));
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i zero = _mm256_setzero_si256();
    __m256i total = zero;
    std::size_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i sample = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(grey + x));
        const __m256i mask = _mm256_cmpeq_epi8(_mm256_min_epu8(sample, highest), sample);
        const __m256i mark = _mm256_and_si256(mask, one);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dark + x), mark);
        auto* column = reinterpret_cast<__m256i*>(columns + x);
        _mm256_storeu_si256(column, _mm256_sub_epi8(_mm256_loadu_si256(column), mask));
        total = _mm256_add_epi64(total, _mm256_sad_epu8(mark, zero));
    }
    alignas(32) std::int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), total);
    return static_cast<std::int32_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]) +
           CountDarkBody(grey, width, level, dark, columns, x);
}

__attribute__((target("avx2"))) void MergePairsAvx2(const std::uint8_t* upper,
                                                    const std::uint8_t* lower, std::size_t pairs,
                                                    std::uint8_t* merged) {
    MergePairsBody(upper, lower, pairs, merged);
}
#endif

// Counts the dark samples of a line (below `level`) into `columns` (a byte a column, which the
// caller empties at least every 255 lines), marks each in `dark` (0 or 1), and answers the
// line's count.
std::int32_t CountDark(const std::uint8_t* grey, std::size_t width, std::int32_t level,
                       std::uint8_t* dark, std::uint8_t* columns) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (__builtin_cpu_supports("avx2"))
        return CountDarkAvx2(grey, width, level, dark, columns);
#endif
    return CountDarkPortable(grey, width, level, dark, columns);
}

// Pixel x of `merged` is dark when any of pixels 2x and 2x + 1 of the two lines is.
void MergePairs(const std::uint8_t* upper, const std::uint8_t* lower, std::size_t pairs,
                std::uint8_t* merged) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (__builtin_cpu_supports("avx2"))
        return MergePairsAvx2(upper, lower, pairs, merged);
#endif
    MergePairsPortable(upper, lower, pairs, merged);
}

// The dark pixels of a page counted by row and by column.
class DarkCounts {
public:
    std::vector<std::int32_t> rows;
    std::vector<std::int32_t> columns;

    DarkCounts(std::int32_t width, std::int32_t height)
        : rows(static_cast<std::size_t>(height)),
          columns(static_cast<std::size_t>(width)),
          recent_(static_cast<std::size_t>(width)) {}

    // Counts line `y` of grey samples; `dark` receives each sample's darkness (0 or 1). The
    // columns' counts are complete after Flush.
    void Add(std::int32_t y, const std::uint8_t* grey, std::int32_t level, std::uint8_t* dark) {
        rows[static_cast<std::size_t>(y)] =
            CountDark(grey, columns.size(), level, dark, recent_.data());
        if (++recentLines_ == 255)
            Flush();
    }

    // The recent lines' column counts (a byte each) added to the columns'.
    void Flush() {
        for (std::size_t x = 0; x < columns.size(); ++x)
            columns[x] += recent_[x];
        std::fill(recent_.begin(), recent_.end(), 0);
        recentLines_ = 0;
    }

    bool Empty() const {
        return std::all_of(rows.begin(), rows.end(), [](std::int32_t n) { return n == 0; });
    }

    // Whether at least kBackingShare of the border (top and bottom rows, left and right
    // columns, the corners counted twice) is dark.
    bool BorderIsDark() const {
        const auto dark =
            static_cast<double>(rows.front()) + rows.back() + columns.front() + columns.back();
        const double all = 2.0 * static_cast<double>(rows.size() + columns.size());
        return dark >= kBackingShare * all;
    }

private:
    std::vector<std::uint8_t> recent_;
    std::int32_t recentLines_ = 0;
};

struct Box {
    std::int32_t x, y, width, height;
};

// The sheet on a page: the rows and columns at least half as bright as the brightest one (by
// their dark counts). With `trimEdges` (a straightened page) up to kEdgeTrim lines more go at
// each side while the outermost is under nine tenths as bright as the brightest and darker
// than the line inside it: where the straightened edge's saw-tooth of backing and paper lies,
// a dark sliver along the cut page (ink to the blank-page judge, a black line on the page).
// Nothing for a page without bright pixels.
std::optional<Box> SheetBox(const DarkCounts& counts, bool trimEdges) {
    auto span = [trimEdges](const std::vector<std::int32_t>& dark, std::int32_t across,
                            std::int32_t* first, std::int32_t* last) {
        std::int32_t brightest = 0;
        for (std::int32_t n : dark)
            brightest = std::max(brightest, across - n);
        *first = -1;
        for (std::size_t i = 0; i < dark.size() && brightest > 0; ++i) {
            if (2 * (across - dark[i]) >= brightest) {
                if (*first < 0)
                    *first = static_cast<std::int32_t>(i);
                *last = static_cast<std::int32_t>(i);
            }
        }
        if (*first < 0)
            return false;
        auto partial = [&](std::int32_t line, std::int32_t inside) {
            const std::int32_t bright = across - dark[static_cast<std::size_t>(line)];
            return 10 * bright < 9 * brightest &&
                   bright < across - dark[static_cast<std::size_t>(inside)];
        };
        for (std::int32_t n = 0; trimEdges && n < kEdgeTrim && *last - *first >= 2; ++n) {
            const bool top = partial(*first, *first + 1), bottom = partial(*last, *last - 1);
            if (!top && !bottom)
                break;
            *first += top ? 1 : 0;
            *last -= bottom ? 1 : 0;
        }
        return true;
    };
    const auto width = static_cast<std::int32_t>(counts.columns.size());
    const auto height = static_cast<std::int32_t>(counts.rows.size());
    std::int32_t top = 0, bottom = 0, left = 0, right = 0;
    if (!span(counts.rows, width, &top, &bottom) || !span(counts.columns, height, &left, &right))
        return std::nullopt;
    return Box{left, top, right - left + 1, bottom - top + 1};
}

// One straight edge of the sheet: sub-pixel crossings of the level between backing and paper,
// one per line across it (the position `ys` at each point `xs` along it), fitted by least
// squares; points far off the first fit are dropped and the line fitted again. Its slope, and its
// weight: the spread of the points kept along the edge (the sum of their squared distances from
// their mean), to which the certainty of the slope is proportional. Nothing when too few lines
// show the edge.
struct EdgeFit {
    double slope = 0;
    double weight = 0;
};

std::optional<EdgeFit> FitEdge(const std::vector<double>& xs, const std::vector<double>& ys) {
    auto fit = [](const std::vector<double>& x, const std::vector<double>& y, EdgeFit* line,
                  double* offset) {
        const double n = static_cast<double>(x.size());
        if (x.size() < 2)
            return false;
        double meanX = 0, meanY = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            meanX += x[i];
            meanY += y[i];
        }
        meanX /= n;
        meanY /= n;
        double sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sxx += (x[i] - meanX) * (x[i] - meanX);
            sxy += (x[i] - meanX) * (y[i] - meanY);
        }
        if (sxx == 0)
            return false;
        line->slope = sxy / sxx;
        line->weight = sxx;
        *offset = meanY - line->slope * meanX;
        return true;
    };
    constexpr std::size_t kLeastColumns = 20;
    EdgeFit line;
    double offset = 0;
    if (xs.size() < kLeastColumns || !fit(xs, ys, &line, &offset))
        return std::nullopt;
    std::vector<double> keptX, keptY;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (std::fabs(ys[i] - (line.slope * xs[i] + offset)) <= 1.5) {
            keptX.push_back(xs[i]);
            keptY.push_back(ys[i]);
        }
    }
    if (keptX.size() < kLeastColumns || !fit(keptX, keptY, &line, &offset))
        return std::nullopt;
    return line;
}

// Where the paper's edge lies on a line of `length` samples (`at(i)`, i from 0) that starts in
// the backing at its first sample (`inward` 1) or its last (-1), to a fraction of a pixel:
// nothing when the line starts on paper or shows none. The edge is where the line's run of
// backing ends, measured by area: each sample about the first light one is counted as backing
// by how far it lies from the paper's level towards the backing's (the samples kEdgeReach
// before and after it), so that an edge crossing a pixel moves the answer by the share of the
// pixel it covers, as a sensor's pixel shares its light. Where the run is too short for that,
// or backing and paper are too alike, the crossing of `level` between the two samples about it.
constexpr std::int32_t kEdgeReach = 3;
constexpr double kLeastEdgeContrast = 32;

template <class Samples>
std::optional<double> EdgeCrossing(const Samples& at, std::int32_t length, std::int32_t level,
                                   std::int32_t inward) {
    const std::int32_t start = inward > 0 ? 0 : length - 1;
    std::int32_t light = start;
    std::int32_t run = 0;
    while (run < length && at(light) < level) {
        light += inward;
        ++run;
    }
    if (run == 0 || run == length)
        return std::nullopt;
    const double before = at(light - inward);
    const double after = at(light);
    // The crossing of the level, as a distance inward from the first sample's centre.
    double depth = run - 1 + (level - before) / std::max(1.0, after - before);
    const std::int32_t outer = light - kEdgeReach * inward;
    const std::int32_t inner = light + (kEdgeReach - 1) * inward;
    if (run >= kEdgeReach && inner >= 0 && inner < length) {
        const double backing = at(outer);
        const double paper = at(inner);
        if (paper - backing >= kLeastEdgeContrast) {
            double dark = 0;
            for (std::int32_t i = outer; i != inner + inward; i += inward)
                dark += std::clamp((paper - at(i)) / (paper - backing), 0.0, 1.0);
            // The outer sample's centre lies half a pixel inside its outer side.
            depth = run - kEdgeReach - 0.5 + dark;
        }
    }
    return inward > 0 ? start + depth : start - depth;
}

// The most two of the sheet's edges may differ in angle, in degrees, and still be taken as the
// edges of one straight sheet.
constexpr double kEdgeAgreement = 0.3;

// The skew from the sheet's four edges against the backing, in degrees (counter-clockwise
// positive): each edge fitted over the middle three fifths of the sheet's box, and their angles
// combined by their weights, which is one least-squares fit of a single angle to all the points
// (the long sides of a narrow sheet count for more than its short ends, as they measure the turn
// more finely). An edge that disagrees with the others (a torn or folded edge, content touching
// it) is left out, the one that disagrees most first; when only two disagreeing edges are left,
// nothing tells which is the sheet's, and nothing is answered. Nothing when no edge can be
// measured.
std::optional<double> SkewFromSheetEdges(const GreyLines& grey, std::int32_t width,
                                         std::int32_t height, std::int32_t level,
                                         const Box& sheet) {
    // The points of the top and bottom edges, one a column, and of the left and right edges,
    // one a row.
    std::vector<double> xs, tops, bottomXs, bottoms;
    const std::int32_t columnStep = std::max(1, sheet.width / 400);
    for (std::int32_t x = sheet.x + sheet.width / 5; x < sheet.x + sheet.width - sheet.width / 5;
         x += columnStep) {
        auto column = [&](std::int32_t y) { return static_cast<double>(grey.At(x, y)); };
        if (const std::optional<double> top = EdgeCrossing(column, height, level, 1)) {
            xs.push_back(x);
            tops.push_back(*top);
        }
        if (const std::optional<double> bottom = EdgeCrossing(column, height, level, -1)) {
            bottomXs.push_back(x);
            bottoms.push_back(*bottom);
        }
    }
    std::vector<double> leftYs, lefts, rightYs, rights;
    const std::int32_t rowStep = std::max(1, sheet.height / 400);
    for (std::int32_t y = sheet.y + sheet.height / 5; y < sheet.y + sheet.height - sheet.height / 5;
         y += rowStep) {
        auto row = [&](std::int32_t x) { return static_cast<double>(grey.At(x, y)); };
        if (const std::optional<double> left = EdgeCrossing(row, width, level, 1)) {
            leftYs.push_back(y);
            lefts.push_back(*left);
        }
        if (const std::optional<double> right = EdgeCrossing(row, width, level, -1)) {
            rightYs.push_back(y);
            rights.push_back(*right);
        }
    }
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    // Each edge's angle as the sheet's turn: turned counter-clockwise as seen (y down), the top
    // and bottom edges rise to the right and the side edges run right as they go down.
    struct EdgeAngle {
        double degrees;
        double weight;
    };
    std::vector<EdgeAngle> edges;
    for (const auto& [along, across, sign] :
         {std::tuple{&xs, &tops, -1.0}, std::tuple{&bottomXs, &bottoms, -1.0},
          std::tuple{&leftYs, &lefts, 1.0}, std::tuple{&rightYs, &rights, 1.0}}) {
        if (const std::optional<EdgeFit> edge = FitEdge(*along, *across))
            edges.push_back({sign * std::atan(edge->slope) * kDegrees, edge->weight});
    }
    auto combined = [&edges](std::size_t without) {
        double sum = 0, weights = 0;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            if (i != without) {
                sum += edges[i].degrees * edges[i].weight;
                weights += edges[i].weight;
            }
        }
        return sum / weights;
    };
    while (edges.size() > 1) {
        // The edge furthest from what the others give.
        std::size_t worst = 0;
        double furthest = 0;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            const double apart = std::fabs(edges[i].degrees - combined(i));
            if (apart > furthest) {
                furthest = apart;
                worst = i;
            }
        }
        if (furthest < kEdgeAgreement)
            break;
        if (edges.size() == 2)
            return std::nullopt;
        edges.erase(edges.begin() + static_cast<std::ptrdiff_t>(worst));
    }
    if (edges.empty())
        return std::nullopt;
    return combined(edges.size());
}

// Sets the bits of one line of a one-bit Leptonica image (most significant bit first in each
// word) from `dark` (0 or 1 a pixel), `width` pixels.
void PackBits(const std::uint8_t* dark, std::int32_t width, std::uint32_t* words) {
    // Eight 0-or-1 bytes become one byte, the first the most significant bit: read as a
    // little-endian word, the multiply gathers byte k's bit into bit 63 − k.
    static_assert(std::endian::native == std::endian::little);
    auto eight = [](const std::uint8_t* bytes) {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes, sizeof value);
        return static_cast<std::uint32_t>((value * 0x8040201008040201ULL) >> 56);
    };
    std::int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        *words++ = (eight(dark + x) << 24) | (eight(dark + x + 8) << 16) |
                   (eight(dark + x + 16) << 8) | eight(dark + x + 24);
    }
    if (x < width) {
        std::uint32_t word = 0;
        for (int k = 0; x + k < width; ++k)
            word |= static_cast<std::uint32_t>(dark[x + k]) << (31 - k);
        *words = word;
    }
}

// The page's dark pixels counted, and their one-bit image at `reduction` 1 or 2 (as Leptonica
// reduces: width and height halved, rounding down, a pixel dark when any of its four is) into
// `bits` (may throw std::bad_alloc).
void MeasureDark(const Raster& page, std::int32_t level, std::int32_t reduction, DarkCounts* counts,
                 BitRows* bits) {
    const std::int32_t width = page.width;
    const std::int32_t height = page.height;
    const std::int32_t reducedWidth = std::max(1, width / reduction);
    const std::int32_t reducedHeight = std::max(1, height / reduction);
    bits->Reset(reducedWidth, reducedHeight);
    GreyLines grey(page);
    std::vector<std::uint8_t> dark(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> above(static_cast<std::size_t>(width));
    std::vector<std::uint8_t> merged(static_cast<std::size_t>(reducedWidth));
    for (std::int32_t y = 0; y < height; ++y) {
        counts->Add(y, grey.Line(y), level, dark.data());
        if (reduction == 1) {
            PackBits(dark.data(), width, bits->Line(y));
        } else if (y % 2 == 0) {
            std::swap(dark, above);
        } else if (y / 2 < reducedHeight) {
            if (width == 1) {
                merged[0] = dark[0] | above[0];
            } else {
                MergePairs(above.data(), dark.data(), static_cast<std::size_t>(reducedWidth),
                           merged.data());
            }
            PackBits(merged.data(), reducedWidth, bits->Line(y / 2));
        }
    }
    counts->Flush();
}

// Moves the sheet's box of `page` to its top-left corner and gives the rest the backing's
// colour: dark, which is 1 for one bit and 0 otherwise.
void MoveSheetToCorner(const Raster& page, const Box& sheet) {
    const std::size_t stride = LineStride(page);
    const std::int32_t planes = page.linePlanar ? 3 : 1;
    const bool bits = page.bitsPerPixel == 1;
    const std::size_t pixelBytes = page.bitsPerPixel == 24 && !page.linePlanar ? 3 : 1;
    const std::size_t lineBytes =
        bits ? (static_cast<std::size_t>(page.width) + 7) / 8 : page.width * pixelBytes;
    auto bit = [](const std::uint8_t* line, std::int32_t x) {
        return (line[x >> 3] >> (7 - (x & 7))) & 1;
    };
    for (std::int32_t y = 0; y < page.height; ++y) {
        std::uint8_t* line = page.buffer + stride * y;
        for (std::int32_t plane = 0; plane < planes; ++plane) {
            std::uint8_t* out = line + static_cast<std::size_t>(plane) * page.sync;
            if (y >= sheet.height) {
                if (bits) {
                    for (std::int32_t x = 0; x < page.width; ++x)
                        out[x >> 3] = static_cast<std::uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));
                } else {
                    std::memset(out, 0, lineBytes);
                }
                continue;
            }
            const std::uint8_t* in =
                page.buffer + stride * (y + sheet.y) + static_cast<std::size_t>(plane) * page.sync;
            if (bits) {
                // Left to right: the pixel read lies at or right of the one written.
                for (std::int32_t x = 0; x < page.width; ++x) {
                    const int value = x < sheet.width ? bit(in, x + sheet.x) : 1;
                    const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
                    out[x >> 3] = static_cast<std::uint8_t>(value != 0 ? out[x >> 3] | mask
                                                                       : out[x >> 3] & ~mask);
                }
            } else {
                const std::size_t kept = static_cast<std::size_t>(sheet.width) * pixelBytes;
                std::memmove(out, in + static_cast<std::size_t>(sheet.x) * pixelBytes, kept);
                std::memset(out + kept, 0, lineBytes - kept);
            }
        }
    }
}

}  // namespace

DeskewResult DeskewPage(const Raster& source, const Raster& destination, std::int32_t darkLevel,
                        bool moveSheetToCorner, DeskewOutcome* outcome) {
    *outcome = DeskewOutcome{};
    const std::optional<std::size_t> bytes = RasterBytes(source);
    if (!bytes || destination.width != source.width || destination.height != source.height ||
        destination.bitsPerPixel != source.bitsPerPixel ||
        destination.linePlanar != source.linePlanar || !RasterBytes(destination))
        return kDeskewBadArgument;
    // Nothing is written before the straight page's lines, so everything before them reads the
    // caller's source.
    Raster page = source;

    // The sweep of the profiles looks at the page reduced by 4 and the search at it reduced by 2
    // above 2,000 pixels (as Leptonica's pixFindSkewSweepAndSearch would reduce it); the page is
    // reduced by 2 here, the sweep's image by 2 more. Above 800 pixels the sweep's image is the
    // search's reduced by 2, whichever the search's is.
    const std::int32_t longest = std::max(source.width, source.height);
    const std::int32_t reduction = longest > 2000 ? 2 : 1;
    const bool sweepReduced = longest > 800;
    DarkCounts counts(source.width, source.height);
    float angle = 0;
    float confidence = 0;
    bool onBacking = false;
    bool empty = false;
    try {
        BitRows dark;
        MeasureDark(page, darkLevel, reduction, &counts, &dark);
        onBacking = counts.BorderIsDark();
        empty = counts.Empty();
        if (!empty) {
            BitRows reduced;
            if (sweepReduced && !ReduceByTwo(dark, &reduced))
                return kDeskewNoAngle;
            const std::optional<SkewFound> found = FindSkewAngle(
                dark, sweepReduced ? reduced : dark, static_cast<float>(kLargestSkew), 1.0f, 0.01f);
            if (!found || found->confidence < kLeastConfidence)
                return kDeskewNoAngle;
            angle = found->angle;
            confidence = found->confidence;
        }
    } catch (const std::bad_alloc&) {
        return kDeskewNoMemory;
    }
    // On a backing the sheet's edges give the angle more finely than the profiles, which
    // serve as the check.
    GreyLines grey(page);
    if (onBacking && !empty) {
        if (const std::optional<Box> sheet = SheetBox(counts, false)) {
            const std::optional<double> edges =
                SkewFromSheetEdges(grey, source.width, source.height, darkLevel, *sheet);
            if (edges && std::fabs(*edges - angle) < 1.0)
                angle = static_cast<float>(*edges);
        }
    }
    outcome->slant = angle;
    outcome->confidence = confidence;

    // The straight page, line by line, counting the dark pixels of each line written when the
    // sheet is to be found.
    const std::size_t stride = LineStride(destination);
    // Below a thousandth of a radian (0.057°) no pixel would move by a tenth over 100 pixels:
    // the page is copied, as Leptonica's rotations do.
    const bool turn = std::fabs(angle) >= 0.001 * 180.0 / std::numbers::pi;
    // The turn reads the source while the destination's lines are written: a caller's page
    // turned in place (or copied onto other lines of its own buffer) is read from a copy. A
    // straight page in its own lines is already where it goes.
    std::vector<std::uint8_t> copy;
    const std::uint8_t* sourceEnd = source.buffer + *bytes;
    const std::uint8_t* destinationEnd = destination.buffer + *RasterBytes(destination);
    const bool sameLines = source.buffer == destination.buffer && source.sync == destination.sync;
    if (source.buffer < destinationEnd && destination.buffer < sourceEnd && (turn || !sameLines)) {
        copy.assign(source.buffer, source.buffer + *bytes);
        page.buffer = copy.data();
    }
    const std::uint8_t incoming =
        source.bitsPerPixel == 1 ? (onBacking ? 1 : 0) : (onBacking ? 0 : 255);
    const PageTurn turner(page, angle, incoming);
    const std::size_t lineBytes =
        source.bitsPerPixel == 1 ? (static_cast<std::size_t>(source.width) + 7) / 8
                                 : static_cast<std::size_t>(source.width) *
                                       (source.bitsPerPixel == 24 && !source.linePlanar ? 3 : 1);
    DarkCounts straight(source.width, source.height);
    GreyLines straightGrey(destination);
    std::vector<std::uint8_t> darkLine(static_cast<std::size_t>(source.width));
    const std::size_t pageStride = LineStride(page);
    for (std::int32_t y = 0; y < source.height; ++y) {
        std::uint8_t* line = destination.buffer + stride * y;
        if (turn) {
            turner.Line(y, line, destination.sync);
        } else if (const std::uint8_t* in = page.buffer + pageStride * y; in != line) {
            // One bit: the padding bits of the last byte stay the destination's.
            const std::uint8_t last = line[lineBytes - 1];
            for (std::int32_t plane = 0; plane < (source.linePlanar ? 3 : 1); ++plane)
                std::memcpy(line + static_cast<std::size_t>(plane) * destination.sync,
                            in + static_cast<std::size_t>(plane) * source.sync, lineBytes);
            if (source.bitsPerPixel == 1 && (source.width & 7) != 0) {
                const auto kept = static_cast<std::uint8_t>(0xFF >> (source.width & 7));
                line[lineBytes - 1] =
                    static_cast<std::uint8_t>((line[lineBytes - 1] & ~kept) | (last & kept));
            }
        }
        if (onBacking)
            straight.Add(y, straightGrey.Line(line), darkLevel, darkLine.data());
    }
    straight.Flush();

    Box sheet{0, 0, source.width, source.height};
    if (onBacking) {
        if (const std::optional<Box> found = SheetBox(straight, true))
            sheet = *found;
    }
    outcome->sheetX = sheet.x;
    outcome->sheetY = sheet.y;
    outcome->sheetWidth = sheet.width;
    outcome->sheetHeight = sheet.height;
    if (moveSheetToCorner && (sheet.x != 0 || sheet.y != 0))
        MoveSheetToCorner(destination, sheet);
    return kDeskewDone;
}

}  // namespace tovex::imaging
