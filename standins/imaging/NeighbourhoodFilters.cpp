// 3 × 3 filters. Leptonica's rank filter and block convolution keep running sums whose answers
// near a line depend on the image's height, which would make bands differ from the whole image,
// so the median and the mean (rounded) are taken here from the nine samples, a line at a time
// straight into the target; the one-bit patterns go through Leptonica's hit-and-miss transform, on
// a border of paper.
#include "NeighbourhoodFilters.h"

#include <leptonica/allheaders.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstddef>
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

// The median of three.
inline std::uint8_t Middle(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// Repeats the first and last samples of a scratch line `step` bytes beyond each end.
template <class T>
void RepeatEdges(T* line, std::ptrdiff_t bytes, std::ptrdiff_t step) {
    for (std::ptrdiff_t k = 0; k < step; ++k) {
        line[k - step] = line[k];
        line[bytes + k] = line[bytes - step + k];
    }
}

// One line of a 3 × 3 filter: the three source lines, the samples a line (`bytes`), the
// distance of a sample's neighbours across (`step`), the scratch lines (each with `step`
// samples before and after it) and the output line.
struct LineArguments {
    const std::uint8_t* above;
    const std::uint8_t* at;
    const std::uint8_t* below;
    std::ptrdiff_t bytes;
    std::ptrdiff_t step;
    std::uint8_t* lo;
    std::uint8_t* mid;
    std::uint8_t* hi;
    std::uint16_t* sum;
    std::uint8_t* out;
};

// The 3 × 3 median. Each column of three is sorted first; the median of the nine is then the
// middle of the largest of the three lows, the middle of the three middles and the smallest of
// the three highs. The columns are kept with the edge ones repeated on both sides, so that the
// second loop runs over whole lines. Samples [from, to) of each loop.
void MedianColumns(const LineArguments& a, std::ptrdiff_t from, std::ptrdiff_t to) {
    for (std::ptrdiff_t x = from; x < to; ++x) {
        const std::uint8_t p = a.above[x], q = a.at[x], r = a.below[x];
        a.lo[x] = std::min(std::min(p, q), r);
        a.hi[x] = std::max(std::max(p, q), r);
        a.mid[x] = Middle(p, q, r);
    }
}

void MedianOut(const LineArguments& a, std::ptrdiff_t from, std::ptrdiff_t to) {
    const std::ptrdiff_t s = a.step;
    for (std::ptrdiff_t x = from; x < to; ++x) {
        const std::uint8_t lows = std::max(std::max(a.lo[x - s], a.lo[x]), a.lo[x + s]);
        const std::uint8_t highs = std::min(std::min(a.hi[x - s], a.hi[x]), a.hi[x + s]);
        a.out[x] = Middle(lows, Middle(a.mid[x - s], a.mid[x], a.mid[x + s]), highs);
    }
}

// The 3 × 3 mean, rounded: the sums of the columns of three first.
void MeanColumns(const LineArguments& a, std::ptrdiff_t from, std::ptrdiff_t to) {
    for (std::ptrdiff_t x = from; x < to; ++x)
        a.sum[x] = static_cast<std::uint16_t>(a.above[x] + a.at[x] + a.below[x]);
}

void MeanOut(const LineArguments& a, std::ptrdiff_t from, std::ptrdiff_t to) {
    const std::ptrdiff_t s = a.step;
    for (std::ptrdiff_t x = from; x < to; ++x)
        a.out[x] = static_cast<std::uint8_t>((a.sum[x - s] + a.sum[x] + a.sum[x + s] + 4) / 9);
}

void MedianPortable(const LineArguments& a) {
    MedianColumns(a, 0, a.bytes);
    RepeatEdges(a.lo, a.bytes, a.step);
    RepeatEdges(a.mid, a.bytes, a.step);
    RepeatEdges(a.hi, a.bytes, a.step);
    MedianOut(a, 0, a.bytes);
}

void MeanPortable(const LineArguments& a) {
    MeanColumns(a, 0, a.bytes);
    RepeatEdges(a.sum, a.bytes, a.step);
    MeanOut(a, 0, a.bytes);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same arithmetic 32 samples (16 sums) an instruction where the processor has AVX2, the
// rest of a line through the portable loops: the same bytes.
#define TOVEX_AVX2 __attribute__((target("avx2")))

TOVEX_AVX2 inline __m256i Load(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

TOVEX_AVX2 inline __m256i Widen(const std::uint8_t* at) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

TOVEX_AVX2 inline __m256i Sums(const std::uint16_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

TOVEX_AVX2 inline __m256i Middle(__m256i p, __m256i q, __m256i r) {
    return _mm256_max_epu8(_mm256_min_epu8(p, q), _mm256_min_epu8(_mm256_max_epu8(p, q), r));
}

TOVEX_AVX2 void MedianAvx2(const LineArguments& a) {
    const std::ptrdiff_t whole = a.bytes / 32 * 32;
    const std::ptrdiff_t s = a.step;
    for (std::ptrdiff_t x = 0; x < whole; x += 32) {
        const __m256i p = Load(a.above + x), q = Load(a.at + x), r = Load(a.below + x);
        const __m256i low = _mm256_min_epu8(p, q);
        const __m256i high = _mm256_max_epu8(p, q);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.lo + x), _mm256_min_epu8(low, r));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.hi + x), _mm256_max_epu8(high, r));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.mid + x),
                            _mm256_max_epu8(low, _mm256_min_epu8(high, r)));
    }
    MedianColumns(a, whole, a.bytes);
    RepeatEdges(a.lo, a.bytes, s);
    RepeatEdges(a.mid, a.bytes, s);
    RepeatEdges(a.hi, a.bytes, s);
    for (std::ptrdiff_t x = 0; x < whole; x += 32) {
        const __m256i lows = _mm256_max_epu8(_mm256_max_epu8(Load(a.lo + x - s), Load(a.lo + x)),
                                             Load(a.lo + x + s));
        const __m256i highs = _mm256_min_epu8(_mm256_min_epu8(Load(a.hi + x - s), Load(a.hi + x)),
                                              Load(a.hi + x + s));
        const __m256i mids = Middle(Load(a.mid + x - s), Load(a.mid + x), Load(a.mid + x + s));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.out + x), Middle(lows, mids, highs));
    }
    MedianOut(a, whole, a.bytes);
}

TOVEX_AVX2 void MeanAvx2(const LineArguments& a) {
    const std::ptrdiff_t whole = a.bytes / 16 * 16;
    const std::ptrdiff_t s = a.step;
    for (std::ptrdiff_t x = 0; x < whole; x += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a.sum + x),
                            _mm256_add_epi16(_mm256_add_epi16(Widen(a.above + x), Widen(a.at + x)),
                                             Widen(a.below + x)));
    }
    MeanColumns(a, whole, a.bytes);
    RepeatEdges(a.sum, a.bytes, s);
    // (n + 4) ÷ 9 for n up to 9 × 255 as the high half of (n + 4) × 7282: 7282 ÷ 65536 lies
    // above 1 ÷ 9 by less than what would carry any such quotient to the next whole number.
    const __m256i four = _mm256_set1_epi16(4);
    const __m256i ninth = _mm256_set1_epi16(7282);
    for (std::ptrdiff_t x = 0; x < whole; x += 16) {
        const __m256i total = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_add_epi16(Sums(a.sum + x - s), Sums(a.sum + x)),
                             Sums(a.sum + x + s)),
            four);
        const __m256i mean = _mm256_mulhi_epu16(total, ninth);
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(a.out + x),
            _mm_packus_epi16(_mm256_castsi256_si128(mean), _mm256_extracti128_si256(mean, 1)));
    }
    MeanOut(a, whole, a.bytes);
}

#undef TOVEX_AVX2

bool HasAvx2() {
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

// The pixels of `pix` that match `pattern` (3 × 3, centre in the middle), or null.
PixPtr Matches(Pix* pix, const char* pattern) {
    const SelPtr sel(selCreateFromString(pattern, 3, 3, nullptr));
    if (!sel)
        return nullptr;
    return PixPtr(pixHMT(nullptr, pix, sel.get()));
}

}  // namespace

Lines3::Lines3(Kind kind, std::size_t bytes, std::size_t step, bool vectors)
    : kind_(kind), bytes_(bytes), step_(step == 3 ? 3 : 1) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    avx2_ = vectors && HasAvx2();
#else
    static_cast<void>(vectors);
#endif
    // Each scratch line has `step` samples more on both sides for the repeated edges.
    const std::size_t padded = bytes + 2 * step_;
    if (kind_ == Kind::Median) {
        low_.resize(padded);
        middle_.resize(padded);
        high_.resize(padded);
    } else {
        sums_.resize(padded);
    }
}

void Lines3::operator()(const std::uint8_t* above, const std::uint8_t* at,
                        const std::uint8_t* below, std::uint8_t* out) {
    if (bytes_ < step_)
        return;
    const bool median = kind_ == Kind::Median;
    const auto step = static_cast<std::ptrdiff_t>(step_);
    const LineArguments arguments{above,
                                  at,
                                  below,
                                  static_cast<std::ptrdiff_t>(bytes_),
                                  step,
                                  median ? low_.data() + step_ : nullptr,
                                  median ? middle_.data() + step_ : nullptr,
                                  median ? high_.data() + step_ : nullptr,
                                  median ? nullptr : sums_.data() + step_,
                                  out};
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (avx2_) {
        if (median)
            MedianAvx2(arguments);
        else
            MeanAvx2(arguments);
        return;
    }
#endif
    if (median)
        MedianPortable(arguments);
    else
        MeanPortable(arguments);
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
