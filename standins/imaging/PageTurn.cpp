// The turn walks each destination line through the source in steps of 2^-32 pixels: the place of
// pixel j of line y is the place of pixel 0 plus j steps, so a line costs one multiply-free walk.
// Pixels whose four neighbours lie inside the source (the inner run, found once per line) are
// blended without a bounds check; the few at the sheet's edges are checked one by one. The inner
// run goes in runs that keep to one pair of source lines, blended in blocks; with AVX2, and a
// turn small enough that sixteen pixels cross at most one source line, the blocks straddle the
// crossings instead, and the runs break only where the whole place in x skips or repeats a
// pixel (every few hundred pixels).
#include "PageTurn.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tovex::imaging {

namespace {

constexpr double kUnit = 4294967296.0;  // 2^32: one pixel in walk steps
// The pixels the grey turn blends at a time.
constexpr std::uint32_t kBlock = 16;
// How many source lines ahead of a run the grey turn asks the processor's caches for.
constexpr std::int32_t kAheadLines = 4;

// The blend of four neighbours with weights in 256ths, rounded.
inline std::uint8_t Blend(std::uint32_t topLeft, std::uint32_t topRight, std::uint32_t bottomLeft,
                          std::uint32_t bottomRight, std::uint32_t fx, std::uint32_t fy) {
    const std::uint32_t top = topLeft * (256 - fx) + topRight * fx;
    const std::uint32_t bottom = bottomLeft * (256 - fx) + bottomRight * fx;
    return static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
}

inline std::uint32_t Fraction(std::int64_t place) {
    return static_cast<std::uint32_t>(place >> 24) & 0xFF;
}

// The pixels, from one whose fraction of a place is `fraction`, until the fraction leaves
// [0, 2^32) by steps of `step` (`reciprocal` 1 ÷ |step|), where the whole place changes.
std::int64_t PixelsInWhole(std::uint32_t fraction, std::int64_t step, double reciprocal) {
    if (step == 0)
        return std::numeric_limits<std::int64_t>::max();
    // The most steps of |step| that `room` holds, plus the pixel itself; estimated in floating
    // point and made exact.
    const std::int64_t room = step < 0 ? fraction : std::int64_t{0xFFFFFFFF} - fraction;
    const std::int64_t size = step < 0 ? -step : step;
    auto steps = static_cast<std::int64_t>(static_cast<double>(room) * reciprocal);
    if (steps * size > room)
        --steps;
    else if ((steps + 1) * size <= room)
        ++steps;
    return steps + 1;
}

// `pixels` (a whole number of blocks) of a run, as RunBlend::Pixel gives each, with the run's
// fields held in locals and its lines declared apart, so that the compiler takes many pixels at
// a time.
template <class Run>
[[gnu::always_inline]] inline void BlendBlocks(const Run& run, std::uint32_t pixels) {
    const std::uint8_t* __restrict top = run.top;
    const std::uint8_t* __restrict bottom = run.bottom;
    std::uint8_t* __restrict out = run.out;
    const std::uint32_t fractionX = run.fractionX;
    const std::uint32_t fractionY = run.fractionY;
    const std::uint32_t stepX = run.stepX;
    const std::uint32_t stepY = run.stepY;
    for (std::uint32_t k0 = 0; k0 < pixels; k0 += kBlock) {
        for (std::uint32_t k = k0; k < k0 + kBlock; ++k) {
            const std::uint32_t fx = (fractionX + k * stepX) >> 24;
            const std::uint32_t fy = (fractionY + k * stepY) >> 24;
            out[k] = Blend(top[k], top[k + 1], bottom[k], bottom[k + 1], fx, fy);
        }
    }
}

}  // namespace

void PageTurn::RunBlend::Pixel(std::uint32_t k) const {
    const std::uint32_t fx = (fractionX + k * stepX) >> 24;
    const std::uint32_t fy = (fractionY + k * stepY) >> 24;
    out[k] = Blend(top[k], top[k + 1], bottom[k], bottom[k + 1], fx, fy);
}

void PageTurn::RunBlend::Blocks(const RunBlend& run, std::uint32_t pixels) {
    BlendBlocks(run, pixels);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
namespace {

#define TOVEX_TURN_AVX2 __attribute__((target("avx2"), always_inline)) inline

// The fractions of pixels 0-3 and 8-11 of a block (`from` 0), or of 4-7 and 12-15 (`from` 4),
// in 32-bit lanes.
TOVEX_TURN_AVX2 __m256i BlockFractions(std::uint32_t first, std::uint32_t step, int from) {
    const __m256i pixels =
        _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11), _mm256_set1_epi32(from));
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(first)),
                            _mm256_mullo_epi32(pixels, _mm256_set1_epi32(static_cast<int>(step))));
}

// Sixteen samples from `line` in 16-bit lanes.
TOVEX_TURN_AVX2 __m256i Samples(const std::uint8_t* line) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)));
}

// The sixteen fractions of a block in 16-bit lanes, in order, from BlockFractions' two.
TOVEX_TURN_AVX2 __m256i Fractions(__m256i low, __m256i high) {
    return _mm256_packus_epi32(_mm256_srli_epi32(low, 24), _mm256_srli_epi32(high, 24));
}

// left·(256 − fx) + right·fx of sixteen pixels, less 32,768 (signed 16-bit lanes).
TOVEX_TURN_AVX2 __m256i AcrossX(__m256i left, __m256i right, __m256i fx) {
    const __m256i sum = _mm256_add_epi16(_mm256_slli_epi16(left, 8),
                                         _mm256_mullo_epi16(_mm256_sub_epi16(right, left), fx));
    return _mm256_xor_si256(sum, _mm256_set1_epi16(static_cast<short>(0x8000)));
}

// (top·(256 − fy) + bottom·fy + 32,768) ÷ 65,536 of the pairs (top − 32,768, bottom − 32,768)
// and (256 − fy, fy) in 32-bit lanes.
TOVEX_TURN_AVX2 __m256i AcrossY(__m256i rows, __m256i weights) {
    const __m256i rounding = _mm256_set1_epi32(32768 * 256 + 32768);
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(rows, weights), rounding), 16);
}

// Sixteen pixels blended from the rows' sums in x (AcrossX) and the fractions in y, into `out`.
TOVEX_TURN_AVX2 void StoreBlend(__m256i top, __m256i bottom, __m256i fy, std::uint8_t* out) {
    const __m256i weightTop = _mm256_sub_epi16(_mm256_set1_epi16(256), fy);
    const __m256i low =
        AcrossY(_mm256_unpacklo_epi16(top, bottom), _mm256_unpacklo_epi16(weightTop, fy));
    const __m256i high =
        AcrossY(_mm256_unpackhi_epi16(top, bottom), _mm256_unpackhi_epi16(weightTop, fy));
    const __m256i words = _mm256_packus_epi32(low, high);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
}

// Sixteen pixels from `top` (the first pixel's top-left neighbour), `line` bytes a source line,
// with the fractions of the first pixel and the steps from it (BlockFractions' lanes). When the
// block straddles a change of source line (`crossing`), the pixels from the one whose fraction
// in y wrapped on take the line pair one further in the step's direction (`down` or up): the
// wrapped pixels are those whose fraction passed the first's, since a block's steps in y add up
// to less than a whole pixel.
TOVEX_TURN_AVX2 void BlendStraddling(const std::uint8_t* top, std::ptrdiff_t line,
                                     std::uint32_t fractionX, std::uint32_t fractionY,
                                     const __m256i (&steps)[4], bool crossing, bool down,
                                     std::uint8_t* out) {
    const __m256i firstX = _mm256_set1_epi32(static_cast<int>(fractionX));
    const __m256i firstY = _mm256_set1_epi32(static_cast<int>(fractionY));
    const __m256i fx =
        Fractions(_mm256_add_epi32(firstX, steps[0]), _mm256_add_epi32(firstX, steps[1]));
    const __m256i yLow = _mm256_add_epi32(firstY, steps[2]);
    const __m256i yHigh = _mm256_add_epi32(firstY, steps[3]);
    __m256i topLeft = Samples(top);
    __m256i topRight = Samples(top + 1);
    __m256i bottomLeft = Samples(top + line);
    __m256i bottomRight = Samples(top + line + 1);
    if (crossing) {
        // Unsigned comparisons with the first's fraction, through the signs flipped.
        const __m256i signs = _mm256_set1_epi32(static_cast<int>(0x80000000u));
        const __m256i first = _mm256_xor_si256(firstY, signs);
        const __m256i low = _mm256_xor_si256(yLow, signs);
        const __m256i high = _mm256_xor_si256(yHigh, signs);
        const __m256i mask = down ? _mm256_packs_epi32(_mm256_cmpgt_epi32(first, low),
                                                       _mm256_cmpgt_epi32(first, high))
                                  : _mm256_packs_epi32(_mm256_cmpgt_epi32(low, first),
                                                       _mm256_cmpgt_epi32(high, first));
        const std::uint8_t* next = down ? top + 2 * line : top - line;
        const __m256i nextLeft = Samples(next);
        const __m256i nextRight = Samples(next + 1);
        if (down) {
            topLeft = _mm256_blendv_epi8(topLeft, bottomLeft, mask);
            topRight = _mm256_blendv_epi8(topRight, bottomRight, mask);
            bottomLeft = _mm256_blendv_epi8(bottomLeft, nextLeft, mask);
            bottomRight = _mm256_blendv_epi8(bottomRight, nextRight, mask);
        } else {
            bottomLeft = _mm256_blendv_epi8(bottomLeft, topLeft, mask);
            bottomRight = _mm256_blendv_epi8(bottomRight, topRight, mask);
            topLeft = _mm256_blendv_epi8(topLeft, nextLeft, mask);
            topRight = _mm256_blendv_epi8(topRight, nextRight, mask);
        }
    }
    StoreBlend(AcrossX(topLeft, topRight, fx), AcrossX(bottomLeft, bottomRight, fx),
               Fractions(yLow, yHigh), out);
}

// The sixteen pixels from the source place (x, y), in 2^-32 pixels, of a plane of `height`
// lines; `dy` the step in y from one pixel to the next (BlendStraddling).
TOVEX_TURN_AVX2 void BlendBlockAt(const std::uint8_t* plane, std::size_t stride,
                                  std::int32_t height, std::int64_t x, std::int64_t y,
                                  std::int64_t dy, const __m256i (&steps)[4], std::uint8_t* out) {
    const auto line = static_cast<std::ptrdiff_t>(stride);
    const auto row = static_cast<std::int32_t>(y >> 32);
    const std::uint8_t* top =
        plane + stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x >> 32);
    // The lines below are the ones the next destination lines read here (see GreyLine).
    if (row + 1 + kAheadLines < height)
        __builtin_prefetch(top + (kAheadLines + 1) * line);
    const bool crossing = ((y + (kBlock - 1) * dy) >> 32) != (y >> 32);
    BlendStraddling(top, line, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), steps,
                    crossing, dy > 0, out);
}

#undef TOVEX_TURN_AVX2

}  // namespace

// The same blocks for processors with AVX2, sixteen pixels in 16-bit lanes (the same bytes);
// chosen when the processor has it. The blend in x is exact modulo 2^16, since
// left·(256 − fx) + right·fx = 256·left + (right − left)·fx is at most 65,280. The blend in y
// pairs the two rows' sums, less 32,768 so that they fit signed 16-bit lanes, with their
// weights in one multiply-add, and adds 32,768·256 back with the rounding.
__attribute__((target("avx2"))) void PageTurn::RunBlend::BlocksAvx2(const RunBlend& run,
                                                                    std::uint32_t pixels) {
    // Pixels 0-3 and 8-11 in one register, 4-7 and 12-15 in the other: the packs work within
    // 128-bit halves, so packing the two gives the sixteen in order.
    __m256i xLow = BlockFractions(run.fractionX, run.stepX, 0);
    __m256i xHigh = BlockFractions(run.fractionX, run.stepX, 4);
    __m256i yLow = BlockFractions(run.fractionY, run.stepY, 0);
    __m256i yHigh = BlockFractions(run.fractionY, run.stepY, 4);
    const __m256i blockX = _mm256_set1_epi32(static_cast<int>(kBlock * run.stepX));
    const __m256i blockY = _mm256_set1_epi32(static_cast<int>(kBlock * run.stepY));
    const std::uint8_t* __restrict topLine = run.top;
    const std::uint8_t* __restrict bottomLine = run.bottom;
    std::uint8_t* __restrict out = run.out;
    for (std::uint32_t k = 0; k < pixels; k += kBlock) {
        const __m256i fx = Fractions(xLow, xHigh);
        const __m256i top = AcrossX(Samples(topLine + k), Samples(topLine + k + 1), fx);
        const __m256i bottom = AcrossX(Samples(bottomLine + k), Samples(bottomLine + k + 1), fx);
        StoreBlend(top, bottom, Fractions(yLow, yHigh), out + k);
        xLow = _mm256_add_epi32(xLow, blockX);
        xHigh = _mm256_add_epi32(xHigh, blockX);
        yLow = _mm256_add_epi32(yLow, blockY);
        yHigh = _mm256_add_epi32(yHigh, blockY);
    }
}

__attribute__((target("avx2"))) void PageTurn::GreyInnerAvx2(const std::uint8_t* plane,
                                                             std::size_t stride, Walk start,
                                                             std::int32_t first, std::int32_t end,
                                                             std::uint8_t* out) const {
    const std::int64_t dx = stepX_ - (std::int64_t{1} << 32);
    const std::int64_t dy = stepY_;
    const __m256i steps[4] = {BlockFractions(0, static_cast<std::uint32_t>(dx), 0),
                              BlockFractions(0, static_cast<std::uint32_t>(dx), 4),
                              BlockFractions(0, static_cast<std::uint32_t>(dy), 0),
                              BlockFractions(0, static_cast<std::uint32_t>(dy), 4)};
    // One pixel of the inner run worked alone.
    const auto pixel = [&](std::int32_t j) {
        const std::int64_t x = start.x + j * stepX_;
        const std::int64_t y = start.y + j * stepY_;
        const std::uint8_t* top =
            plane + stride * static_cast<std::size_t>(y >> 32) + static_cast<std::size_t>(x >> 32);
        out[j] = Blend(top[0], top[1], top[stride], top[stride + 1], Fraction(x), Fraction(y));
    };
    // Runs on which the whole place in x moves one pixel a pixel: whole blocks, the last one
    // ending at the run's end (its first pixels written again, with the same bytes).
    for (std::int32_t j = first; j < end;) {
        const std::uint32_t fractionX = static_cast<std::uint32_t>(start.x + j * stepX_);
        const std::int64_t run =
            std::min<std::int64_t>(end - j, PixelsInWhole(fractionX, dx, reciprocalX_));
        const auto runEnd = static_cast<std::int32_t>(j + run);
        if (run < static_cast<std::int64_t>(kBlock)) {
            for (; j < runEnd; ++j)
                pixel(j);
            continue;
        }
        for (; j + static_cast<std::int32_t>(kBlock) < runEnd; j += kBlock)
            BlendBlockAt(plane, stride, source_.height, start.x + j * stepX_, start.y + j * stepY_,
                         dy, steps, out + j);
        const std::int32_t last = runEnd - static_cast<std::int32_t>(kBlock);
        BlendBlockAt(plane, stride, source_.height, start.x + last * stepX_,
                     start.y + last * stepY_, dy, steps, out + last);
        j = runEnd;
    }
}
#endif

PageTurn::PageTurn(const Raster& source, double degrees, std::uint8_t incoming, bool vectors)
    : source_(source), stride_(LineStride(source)), incoming_(incoming) {
    const double radians = degrees * std::numbers::pi / 180.0;
    cosine_ = std::cos(radians);
    sine_ = std::sin(radians);
    stepX_ = std::llround(cosine_ * kUnit);
    stepY_ = std::llround(-sine_ * kUnit);
    blendBlocks_ = &RunBlend::Blocks;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (vectors && __builtin_cpu_supports("avx2")) {
        blendBlocks_ = &RunBlend::BlocksAvx2;
        // Sixteen pixels' steps in y stay below a whole pixel, and a run in x holds blocks.
        constexpr std::int64_t kStraddleStep = std::int64_t{1} << 28;
        const std::int64_t dx = stepX_ - (std::int64_t{1} << 32);
        straddle_ = stepY_ != 0 && stepY_ > -kStraddleStep && stepY_ < kStraddleStep &&
                    dx > -kStraddleStep && dx < kStraddleStep;
    }
#else
    static_cast<void>(vectors);
#endif
    const std::int64_t dx = stepX_ - (std::int64_t{1} << 32);
    reciprocalX_ = dx != 0 ? 1.0 / std::fabs(static_cast<double>(dx)) : 0.0;
    reciprocalY_ = stepY_ != 0 ? 1.0 / std::fabs(static_cast<double>(stepY_)) : 0.0;
}

PageTurn::Walk PageTurn::Start(std::int32_t y) const {
    // Destination pixel (j, y) comes from the source's place
    //   x = cx + (j − cx)·cos + (y − cy)·sin,   y = cy − (j − cx)·sin + (y − cy)·cos.
    const double cx = source_.width / 2;
    const double cy = source_.height / 2;
    const double dy = y - cy;
    const double x = cx - cx * cosine_ + dy * sine_;
    const double yy = cy + cx * sine_ + dy * cosine_;
    return {std::llround(x * kUnit), std::llround(yy * kUnit)};
}

void PageTurn::InnerRun(Walk start, std::int32_t* first, std::int32_t* end) const {
    const std::int32_t width = source_.width;
    const std::int64_t limitX = static_cast<std::int64_t>(source_.width - 1) << 32;
    const std::int64_t limitY = static_cast<std::int64_t>(source_.height - 1) << 32;
    auto inside = [&](std::int64_t j) {
        const std::int64_t x = start.x + j * stepX_;
        const std::int64_t y = start.y + j * stepY_;
        return x >= 0 && x < limitX && y >= 0 && y < limitY;
    };
    // An estimate in real numbers, then made exact pixel by pixel at both ends: the run is one
    // interval, the walk being a straight line through a rectangle.
    double low = 0;
    double high = width;
    auto clip = [&](std::int64_t place, std::int64_t step, std::int64_t limit) {
        if (step == 0) {
            if (place < 0 || place >= limit)
                low = high = 0;
            return;
        }
        double a = -static_cast<double>(place) / static_cast<double>(step);
        double b = static_cast<double>(limit - place) / static_cast<double>(step);
        if (a > b)
            std::swap(a, b);
        low = std::max(low, a);
        high = std::min(high, b);
    };
    clip(start.x, stepX_, limitX);
    clip(start.y, stepY_, limitY);
    std::int32_t f = static_cast<std::int32_t>(std::clamp(std::ceil(low), 0.0, 1.0 * width));
    std::int32_t e =
        static_cast<std::int32_t>(std::clamp(std::floor(high) + 1, 1.0 * f, 1.0 * width));
    while (f < e && !inside(f))
        ++f;
    while (e > f && !inside(e - 1))
        --e;
    if (f < e) {
        while (f > 0 && inside(f - 1))
            --f;
        while (e < width && inside(e))
            ++e;
    }
    *first = f;
    *end = e;
}

PageTurn::Segment PageTurn::SegmentAt(Walk start, std::int32_t j, std::int32_t end,
                                      std::int64_t* xEnd) const {
    const std::int64_t x = start.x + j * stepX_;
    const std::int64_t y = start.y + j * stepY_;
    Segment segment;
    segment.x = static_cast<std::int32_t>(x >> 32);
    segment.y = static_cast<std::int32_t>(y >> 32);
    segment.fractionX = static_cast<std::uint32_t>(x);
    segment.fractionY = static_cast<std::uint32_t>(y);
    // From one pixel to the next the place moves one pixel right plus `dx`, and `dy` down.
    const std::int64_t dx = stepX_ - (std::int64_t{1} << 32);
    const std::int64_t dy = stepY_;
    segment.stepX = static_cast<std::uint32_t>(dx);
    segment.stepY = static_cast<std::uint32_t>(dy);
    const auto until = PixelsInWhole;
    // Steeper turns than a whole pixel of `dx` or `dy` a step are walked one pixel at a time.
    std::int64_t count = 1;
    if (dx > -(std::int64_t{1} << 31) && dx < (std::int64_t{1} << 31) &&
        dy > -(std::int64_t{1} << 31) && dy < (std::int64_t{1} << 31)) {
        if (*xEnd <= j) {
            const std::int64_t inX = until(segment.fractionX, dx, reciprocalX_);
            *xEnd = inX > std::numeric_limits<std::int64_t>::max() - j
                        ? std::numeric_limits<std::int64_t>::max()
                        : j + inX;
        }
        count = std::min(*xEnd - j, until(segment.fractionY, dy, reciprocalY_));
    }
    segment.count = static_cast<std::uint32_t>(std::min<std::int64_t>(count, end - j));
    return segment;
}

void PageTurn::GreyLine(const std::uint8_t* plane, std::size_t stride, Walk start,
                        std::uint8_t* out) const {
    const std::int32_t width = source_.width;
    const std::int64_t lastX = static_cast<std::int64_t>(source_.width - 1) << 32;
    const std::int64_t lastY = static_cast<std::int64_t>(source_.height - 1) << 32;
    // At the edges: places on the source's last line or column take their neighbours from it.
    auto outer = [&](std::int32_t j) {
        const std::int64_t x = start.x + j * stepX_;
        const std::int64_t y = start.y + j * stepY_;
        if (x < 0 || y < 0 || x > lastX || y > lastY)
            return incoming_;
        const auto xi = static_cast<std::int32_t>(x >> 32);
        const auto yi = static_cast<std::int32_t>(y >> 32);
        const std::int32_t x1 = std::min(xi + 1, source_.width - 1);
        const std::int32_t y1 = std::min(yi + 1, source_.height - 1);
        const std::uint8_t* top = plane + stride * yi;
        const std::uint8_t* bottom = plane + stride * y1;
        return Blend(top[xi], top[x1], bottom[xi], bottom[x1], Fraction(x), Fraction(y));
    };
    std::int32_t first = 0;
    std::int32_t end = 0;
    InnerRun(start, &first, &end);
    for (std::int32_t j = 0; j < first; ++j)
        out[j] = outer(j);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (straddle_) {
        GreyInnerAvx2(plane, stride, start, first, end, out);
        for (std::int32_t j = end; j < width; ++j)
            out[j] = outer(j);
        return;
    }
#endif
    std::int64_t xEnd = 0;
    for (std::int32_t j = first; j < end;) {
        const Segment segment = SegmentAt(start, j, end, &xEnd);
        const std::uint8_t* top = plane + stride * static_cast<std::size_t>(segment.y) +
                                  static_cast<std::size_t>(segment.x);
        const std::uint8_t* bottom = top + stride;
        // The lines below this run's are the ones the runs of the next destination lines at
        // these places read: asked for now, they are there when those lines come. (A run's
        // bytes lie on another source line than the next run's, so the processor's own
        // prefetching, which follows addresses, does not find them.)
        if (segment.y + 1 + kAheadLines < source_.height) {
            const std::uint8_t* ahead = bottom + stride * kAheadLines;
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + segment.count);
        }
        std::uint8_t* to = out + j;
        // The same fractions as a walk pixel by pixel would give, from 32-bit steps, so that the
        // compiler takes many pixels at a time. Where the source's line and the destination's
        // have room, the run is done in whole blocks: the pixels past its end are written again
        // by the runs after it (or the edge pixels), and no partial block is left to do one by
        // one.
        const RunBlend run{top,           bottom,       to, segment.fractionX, segment.fractionY,
                           segment.stepX, segment.stepY};
        const std::uint32_t blocks = (segment.count + kBlock - 1) / kBlock * kBlock;
        if (segment.x + static_cast<std::int64_t>(blocks) < source_.width &&
            j + static_cast<std::int64_t>(blocks) <= width) {
            blendBlocks_(run, blocks);
        } else {
            for (std::uint32_t k = 0; k < segment.count; ++k)
                run.Pixel(k);
        }
        j += static_cast<std::int32_t>(segment.count);
    }
    for (std::int32_t j = end; j < width; ++j)
        out[j] = outer(j);
}

void PageTurn::ColourLine(Walk start, std::uint8_t* out) const {
    const std::int32_t width = source_.width;
    const std::uint8_t* plane = source_.buffer;
    const std::size_t stride = stride_;
    const std::int64_t lastX = static_cast<std::int64_t>(source_.width - 1) << 32;
    const std::int64_t lastY = static_cast<std::int64_t>(source_.height - 1) << 32;
    auto outer = [&](std::int32_t j) {
        const std::int64_t x = start.x + j * stepX_;
        const std::int64_t y = start.y + j * stepY_;
        std::uint8_t* pixel = out + 3 * static_cast<std::size_t>(j);
        if (x < 0 || y < 0 || x > lastX || y > lastY) {
            pixel[0] = pixel[1] = pixel[2] = incoming_;
            return;
        }
        const auto xi = static_cast<std::int32_t>(x >> 32);
        const auto yi = static_cast<std::int32_t>(y >> 32);
        const std::size_t x0 = 3 * static_cast<std::size_t>(xi);
        const std::size_t x1 = 3 * static_cast<std::size_t>(std::min(xi + 1, source_.width - 1));
        const std::uint8_t* top = plane + stride * yi;
        const std::uint8_t* bottom = plane + stride * std::min(yi + 1, source_.height - 1);
        for (int k = 0; k < 3; ++k)
            pixel[k] = Blend(top[x0 + k], top[x1 + k], bottom[x0 + k], bottom[x1 + k], Fraction(x),
                             Fraction(y));
    };
    std::int32_t first = 0;
    std::int32_t end = 0;
    InnerRun(start, &first, &end);
    for (std::int32_t j = 0; j < first; ++j)
        outer(j);
    std::int64_t x = start.x + first * stepX_;
    std::int64_t y = start.y + first * stepY_;
    for (std::int32_t j = first; j < end; ++j, x += stepX_, y += stepY_) {
        const std::uint8_t* p = plane + stride * static_cast<std::size_t>(y >> 32) +
                                3 * static_cast<std::size_t>(x >> 32);
        const std::uint32_t fx = Fraction(x);
        const std::uint32_t fy = Fraction(y);
        std::uint8_t* pixel = out + 3 * static_cast<std::size_t>(j);
        for (int k = 0; k < 3; ++k)
            pixel[k] = Blend(p[k], p[3 + k], p[stride + k], p[stride + 3 + k], fx, fy);
    }
    for (std::int32_t j = end; j < width; ++j)
        outer(j);
}

void PageTurn::BitLine(Walk start, std::uint8_t* out) const {
    const std::int32_t width = source_.width;
    const std::int64_t half = std::int64_t{1} << 31;
    const std::int64_t limitX = static_cast<std::int64_t>(source_.width) << 32;
    const std::int64_t limitY = static_cast<std::int64_t>(source_.height) << 32;
    std::int64_t x = start.x + half;
    std::int64_t y = start.y + half;
    std::uint8_t byte = 0;
    for (std::int32_t j = 0; j < width; ++j, x += stepX_, y += stepY_) {
        std::uint8_t bit = incoming_;
        if (x >= 0 && y >= 0 && x < limitX && y < limitY) {
            const auto xi = static_cast<std::size_t>(x >> 32);
            const std::uint8_t* line = source_.buffer + stride_ * static_cast<std::size_t>(y >> 32);
            bit = (line[xi >> 3] >> (7 - (xi & 7))) & 1;
        }
        byte = static_cast<std::uint8_t>(byte | (bit << (7 - (j & 7))));
        if ((j & 7) == 7) {
            out[j >> 3] = byte;
            byte = 0;
        }
    }
    if ((width & 7) != 0) {
        const auto kept = static_cast<std::uint8_t>(0xFF >> (width & 7));
        out[width >> 3] = static_cast<std::uint8_t>((out[width >> 3] & kept) | byte);
    }
}

void PageTurn::Line(std::int32_t y, std::uint8_t* line, std::int32_t sync) const {
    const Walk start = Start(y);
    if (source_.bitsPerPixel == 1) {
        BitLine(start, line);
    } else if (source_.bitsPerPixel == 8) {
        GreyLine(source_.buffer, stride_, start, line);
    } else if (!source_.linePlanar) {
        ColourLine(start, line);
    } else {
        for (int plane = 0; plane < 3; ++plane)
            GreyLine(source_.buffer + static_cast<std::size_t>(plane) * source_.sync, stride_,
                     start, line + static_cast<std::size_t>(plane) * sync);
    }
}

}  // namespace tovex::imaging
