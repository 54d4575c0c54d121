// The sweep and search of projection profiles. The arithmetic (single precision where
// Leptonica's is, the same order of the sums, the same band layout of its vertical shear) is
// Leptonica's, so that the angles and confidences are the same to the bit.
#include "SkewSearch.h"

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

// The row counts of an image, its lines and the ones before each word of a line.
class Profile {
public:
    explicit Profile(const BitRows& image)
        : image_(image), before_(image.words.size() + static_cast<std::size_t>(image.height)) {
        std::int32_t* before = before_.data();
        for (std::int32_t y = 0; y < image.height; ++y) {
            const std::uint32_t* line = image.Line(y);
            std::int32_t count = 0;
            for (std::size_t k = 0; k < image.wordsPerLine; ++k) {
                *before++ = count;
                count += std::popcount(line[k]);
            }
            *before++ = count;
        }
        rows_.resize(static_cast<std::size_t>(image.height));
    }

    // Leptonica's score of the image sheared by `radians`: the sum of the squared differences
    // of neighbouring row counts, leaving out a few rows at the top and bottom.
    float Score(float radians) {
        ShearBands(image_.width, radians, bands_);
        std::fill(rows_.begin(), rows_.end(), 0);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        if (__builtin_cpu_supports("popcnt"))
            ShearedRowsPopcnt(*this);
        else
#endif
            ShearedRowsPortable(*this);
        const std::int32_t height = image_.height;
        const auto edge = static_cast<std::int32_t>(0.05 * image_.width);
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
    // Each line's bands added at their shifted rows; rows shifted out of the image are lost.
    [[gnu::always_inline]] static inline void ShearedRows(Profile& profile) {
        const BitRows& image = profile.image_;
        const std::int32_t height = image.height;
        const std::size_t perLine = image.wordsPerLine + 1;
        std::int32_t* rows = profile.rows_.data();
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint32_t* line = image.Line(y);
            const std::int32_t* before = profile.before_.data() + perLine * y;
            std::int32_t counted = 0;
            for (const Band& band : profile.bands_) {
                const std::int32_t x = band.end;
                const std::int32_t part = x & 31;
                std::int32_t upTo = before[x >> 5];
                if (part != 0)
                    upTo += std::popcount(line[x >> 5] & ~(0xFFFFFFFFu >> part));
                const std::int32_t to = y + band.shift;
                if (to >= 0 && to < height)
                    rows[to] += upTo - counted;
                counted = upTo;
            }
        }
    }
    static void ShearedRowsPortable(Profile& profile) {
        ShearedRows(profile);
    }
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The same with the processor's population count instruction.
    __attribute__((target("popcnt"))) static void ShearedRowsPopcnt(Profile& profile) {
        ShearedRows(profile);
    }
#endif

    const BitRows& image_;
    std::vector<std::int32_t> before_;  // per line: the ones before each word, then all
    std::vector<std::int32_t> rows_;
    std::vector<Band> bands_;
};

}  // namespace

std::optional<SkewFound> FindSkewAngle(const BitRows& search, const BitRows& sweep, float range,
                                       float delta, float least) {
    if (search.width < 1 || search.height < 1 || sweep.width < 1 || sweep.height < 1 ||
        search.Empty())
        return std::nullopt;
    const auto toRadians = static_cast<float>(3.1415926535 / 180.);
    Profile swept(sweep);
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

    // The halving search around the sweep's best angle.
    Profile searched(search);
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
