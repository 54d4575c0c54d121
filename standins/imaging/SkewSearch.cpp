// The sweep and search of projection profiles. The arithmetic (single precision where
// Leptonica's is, the same order of the sums, the same band layout of its vertical shear) is
// Leptonica's, so that the angles and confidences are the same to the bit.
#include "SkewSearch.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>

namespace tovex::imaging {

void BitRows::Reset(std::int32_t newWidth, std::int32_t newHeight) {
    width = newWidth;
    height = newHeight;
    wordsPerLine = (static_cast<std::size_t>(std::max(newWidth, 0)) + 31) / 32;
    words.assign(wordsPerLine * static_cast<std::size_t>(std::max(newHeight, 0)), 0);
}

bool BitRows::Empty() const {
    return std::all_of(words.begin(), words.end(), [](std::uint32_t word) { return word == 0; });
}

bool ReduceByTwo(const BitRows& image, BitRows* reduced) {
    if (image.height <= 1 || image.width / 2 < 1)
        return false;
    reduced->Reset(image.width / 2, image.height / 2);
    for (std::int32_t y = 0; y < reduced->height; ++y) {
        const std::uint32_t* upper = image.Line(2 * y);
        const std::uint32_t* lower = image.Line(2 * y + 1);
        std::uint32_t* out = reduced->Line(y);
        for (std::size_t k = 0; k < image.wordsPerLine && k / 2 < reduced->wordsPerLine; ++k) {
            // Each pair of pixels into the odd bit of its pair, then those bits gathered into
            // 16, the first pixel still the most significant.
            std::uint32_t pairs = upper[k] | lower[k];
            pairs = (pairs | pairs << 1) >> 1 & 0x55555555u;
            pairs = (pairs | pairs >> 1) & 0x33333333u;
            pairs = (pairs | pairs >> 2) & 0x0F0F0F0Fu;
            pairs = (pairs | pairs >> 4) & 0x00FF00FFu;
            pairs = (pairs | pairs >> 8) & 0x0000FFFFu;
            out[k / 2] |= k % 2 == 0 ? pairs << 16 : pairs;
        }
        // An odd last column of the image lands past the reduced width: cleared.
        if ((reduced->width & 31) != 0)
            out[reduced->wordsPerLine - 1] &= ~(0xFFFFFFFFu >> (reduced->width & 31));
    }
    return true;
}

namespace {

// One band of columns of a vertical shear: from the previous band's end (or 0) to `end`, moved
// down by `shift` rows (up when negative).
struct Band {
    std::int32_t end;
    std::int32_t shift;
};

// The bands of Leptonica's vertical shear about the left edge (pixVShear with xloc 0) by
// `radians`: a middle band of half the columns one row shift takes, then bands each one row
// further.
void ShearBands(std::int32_t width, float radians, std::vector<Band>& bands) {
    bands.clear();
    if (radians == 0.0f || std::tan(static_cast<double>(radians)) == 0.0) {
        bands.push_back({width, 0});
        return;
    }
    const std::int32_t sign = radians < 0 ? -1 : 1;
    const auto tangent = static_cast<float>(std::tan(static_cast<double>(radians)));
    const auto inverse = static_cast<float>(std::fabs(1.0 / static_cast<double>(tangent)));
    if (inverse / 2.0 >= static_cast<double>(width)) {
        bands.push_back({width, 0});
        return;
    }
    std::int32_t x = static_cast<std::int32_t>(inverse / 2.0);
    bands.push_back({x, 0});
    for (std::int32_t shift = 1; x < width; ++shift) {
        std::int32_t step = static_cast<std::int32_t>(inverse * (shift + 0.5) + 0.5) - x;
        step = std::min(step, width - x);
        if (step <= 0)  // only for shears steeper than the search's
            break;
        x += step;
        bands.push_back({x, sign * shift});
    }
}

// The ones of each line before column x, for every line: the ones before x's word plus those
// of the word's first x mod 32 pixels. Lines are kept word column by word column, so that a
// column of places is one run of memory.
struct Columns {
    std::int32_t height = 0;
    std::vector<std::uint32_t> words;  // word k of line y at k × height + y
    std::vector<std::int32_t> before;  // the ones before word k of line y, k up to the last + 1
};

// Rows [from, to) of `rows` gain (sign 1) or lose (−1) `values` shifted down by `shift`.
[[gnu::always_inline]] inline void AddShifted(std::int32_t* __restrict rows,
                                              const std::int32_t* __restrict values,
                                              std::int32_t height, std::int32_t shift, bool add) {
    const std::int32_t from = std::max(0, shift);
    const std::int32_t to = std::min(height, height + shift);
    if (add) {
        for (std::int32_t t = from; t < to; ++t)
            rows[t] += values[t - shift];
    } else {
        for (std::int32_t t = from; t < to; ++t)
            rows[t] -= values[t - shift];
    }
}

// values[y] = before[y] + the ones of words[y] & mask, for `height` lines.
void MaskedCountsPortable(const std::int32_t* __restrict before,
                          const std::uint32_t* __restrict words, std::uint32_t mask,
                          std::int32_t height, std::int32_t* __restrict values) {
    for (std::int32_t y = 0; y < height; ++y)
        values[y] = before[y] + std::popcount(words[y] & mask);
}

// The row counts of the image sheared into `bands`: each band's rows are the ones before its
// end less those before its start, added at its shifted rows (rows shifted out of the image are
// lost). Grouped by boundary: the ones before a boundary are added at the shift of the band it
// ends and taken away at the shift of the band it starts.
template <auto MaskedCounts>
[[gnu::always_inline]] inline void ShearedRowsBody(const Columns& columns,
                                                   const std::vector<Band>& bands,
                                                   std::int32_t* __restrict rows,
                                                   std::int32_t* __restrict values) {
    const std::int32_t height = columns.height;
    const auto lines = static_cast<std::size_t>(height);
    for (std::int32_t y = 0; y < height; ++y)
        rows[y] = 0;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const std::int32_t x = bands[b].end;
        const std::size_t k = static_cast<std::size_t>(x) >> 5;
        const std::int32_t part = x & 31;
        const std::int32_t* __restrict before = columns.before.data() + k * lines;
        const std::int32_t* counts = before;
        if (part != 0) {
            const std::uint32_t* __restrict words = columns.words.data() + k * lines;
            MaskedCounts(before, words, ~(0xFFFFFFFFu >> part), height, values);
            counts = values;
        }
        AddShifted(rows, counts, height, bands[b].shift, true);
        if (b + 1 < bands.size())
            AddShifted(rows, counts, height, bands[b + 1].shift, false);
    }
}

void ShearedRowsPortable(const Columns& columns, const std::vector<Band>& bands, std::int32_t* rows,
                         std::int32_t* values) {
    ShearedRowsBody<MaskedCountsPortable>(columns, bands, rows, values);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// MaskedCountsPortable eight lines an instruction: the ones of each byte from a table of the
// sixteen nibbles, the four bytes of a word summed by two multiply-adds by one.
__attribute__((target("avx2"))) void MaskedCountsAvx2(const std::int32_t* before,
                                                      const std::uint32_t* words,
                                                      std::uint32_t mask, std::int32_t height,
                                                      std::int32_t* values) {
    const __m256i nibbleOnes = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i lowNibbles = _mm256_set1_epi8(0x0F);
    const __m256i masks = _mm256_set1_epi32(static_cast<int>(mask));
    std::int32_t y = 0;
    for (; y + 8 <= height; y += 8) {
        const __m256i bits = _mm256_and_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + y)), masks);
        const __m256i low = _mm256_and_si256(bits, lowNibbles);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bits, 4), lowNibbles);
        const __m256i byteOnes = _mm256_add_epi8(_mm256_shuffle_epi8(nibbleOnes, low),
                                                 _mm256_shuffle_epi8(nibbleOnes, high));
        const __m256i wordOnes = _mm256_madd_epi16(
            _mm256_maddubs_epi16(byteOnes, _mm256_set1_epi8(1)), _mm256_set1_epi16(1));
        const __m256i sums = _mm256_add_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before + y)), wordOnes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(values + y), sums);
    }
    MaskedCountsPortable(before + y, words + y, mask, height - y, values + y);
}

// The same loops eight lines an instruction where the processor has AVX2 (the same integers).
__attribute__((target("avx2"))) void ShearedRowsAvx2(const Columns& columns,
                                                     const std::vector<Band>& bands,
                                                     std::int32_t* rows, std::int32_t* values) {
    ShearedRowsBody<MaskedCountsAvx2>(columns, bands, rows, values);
}
#endif

// An image's row counts under any shear, and Leptonica's score of them (through the AVX2 loops
// where the processor has them and `vectors` is true).
class Profile {
public:
    Profile(const BitRows& image, bool vectors) : width_(image.width) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        avx2_ = vectors && __builtin_cpu_supports("avx2");
#else
        static_cast<void>(vectors);
#endif
        const auto lines = static_cast<std::size_t>(image.height);
        columns_.height = image.height;
        columns_.words.resize(image.wordsPerLine * lines);
        columns_.before.resize((image.wordsPerLine + 1) * lines);
        for (std::int32_t y = 0; y < image.height; ++y) {
            const std::uint32_t* line = image.Line(y);
            std::int32_t count = 0;
            for (std::size_t k = 0; k < image.wordsPerLine; ++k) {
                columns_.words[k * lines + static_cast<std::size_t>(y)] = line[k];
                columns_.before[k * lines + static_cast<std::size_t>(y)] = count;
                count += std::popcount(line[k]);
            }
            columns_.before[image.wordsPerLine * lines + static_cast<std::size_t>(y)] = count;
        }
        rows_.resize(lines);
        values_.resize(lines);
    }

    // Leptonica's score of the image sheared by `radians`: the sum of the squared differences
    // of neighbouring row counts, leaving out a few rows at the top and bottom.
    float Score(float radians) {
        ShearBands(width_, radians, bands_);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        if (avx2_)
            ShearedRowsAvx2(columns_, bands_, rows_.data(), values_.data());
        else
#endif
            ShearedRowsPortable(columns_, bands_, rows_.data(), values_.data());
        const std::int32_t height = columns_.height;
        const auto edge = static_cast<std::int32_t>(0.05 * width_);
        const std::int32_t skip = std::min(height / 10, edge);
        const std::int32_t omitted = std::max(skip / 2, 1);
        float sum = 0.0f;
        for (std::int32_t i = omitted; i < height - omitted; ++i) {
            const float difference = static_cast<float>(rows_[static_cast<std::size_t>(i)]) -
                                     static_cast<float>(rows_[static_cast<std::size_t>(i) - 1]);
            const float square = difference * difference;
            sum += square;
        }
        return sum;
    }

private:
    std::int32_t width_;
    bool avx2_ = false;
    Columns columns_;
    std::vector<std::int32_t> rows_;
    std::vector<std::int32_t> values_;
    std::vector<Band> bands_;
};

}  // namespace

std::optional<SkewFound> FindSkewAngle(const BitRows& search, const BitRows& sweep, float range,
                                       float delta, float least, bool vectors) {
    if (search.width < 1 || search.height < 1 || sweep.width < 1 || sweep.height < 1 ||
        search.Empty())
        return std::nullopt;
    const auto toRadians = static_cast<float>(3.1415926535 / 180.);
    Profile swept(sweep, vectors);
    const auto angles = static_cast<std::int32_t>((2. * range) / delta + 1);
    const float rangeLeft = 0.0f - range;
    float best = -1000000000.0f;
    std::int32_t bestIndex = 0;
    for (std::int32_t i = 0; i < angles; ++i) {
        const float theta = rangeLeft + static_cast<float>(i) * delta;
        const float score = swept.Score(toRadians * theta);
        if (score > best) {
            best = score;
            bestIndex = i;
        }
    }
    if (bestIndex == 0 || bestIndex == angles - 1)
        return SkewFound{};

    // The halving search around the sweep's best angle (on the sweep's own profile when the
    // sweep was over the search image itself).
    std::optional<Profile> own;
    Profile& searched = &search == &sweep ? swept : own.emplace(search, vectors);
    float centre = rangeLeft + static_cast<float>(bestIndex) * delta;
    float scores[5];
    scores[2] = searched.Score(toRadians * centre);
    scores[0] = searched.Score(toRadians * (centre - delta));
    scores[4] = searched.Score(toRadians * (centre + delta));
    float lowest = std::min({1000000000.0f, scores[2], scores[0], scores[4]});
    float step = static_cast<float>(0.5 * delta);
    while (step >= least) {
        scores[1] = searched.Score(toRadians * (centre - step));
        scores[3] = searched.Score(toRadians * (centre + step));
        lowest = std::min({lowest, scores[1], scores[3]});
        best = scores[1];
        std::int32_t at = 1;
        for (std::int32_t i = 2; i < 4; ++i) {
            if (scores[i] > best) {
                best = scores[i];
                at = i;
            }
        }
        const float left = scores[at - 1];
        const float right = scores[at + 1];
        scores[2] = best;
        scores[0] = left;
        scores[4] = right;
        centre = centre + step * static_cast<float>(at - 2);
        step = static_cast<float>(0.5 * step);
    }

    SkewFound found;
    found.angle = centre;
    float threshold = static_cast<float>(0.000002) * static_cast<float>(search.width);
    threshold = threshold * static_cast<float>(search.width);
    threshold = threshold * static_cast<float>(search.height);
    found.confidence = lowest > threshold ? best / lowest : 0.0f;
    if (centre > rangeLeft + 2.0f * range - delta || centre < rangeLeft + delta || best < 10000.0f)
        found.confidence = 0.0f;
    return found;
}

}  // namespace tovex::imaging
