// The skew angle of a one-bit page from its text lines and rules: Leptonica's sweep and search
// of projection profiles (pixFindSkewSweepAndSearchScore, shearing about the top-left corner)
// with the same arithmetic, so the same angles and confidences, but without making a sheared
// image for each angle: a vertical shear moves bands of whole columns up or down, so the row
// counts of the sheared image are those of the bands' rows, counted from the words of the one
// image and added at their shifted rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovex::imaging {

// A one-bit image as lines of 32-bit words, the first pixel of a word its most significant bit
// (as Leptonica's), 1 dark. Bits past the width are 0.
struct BitRows {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t wordsPerLine = 0;
    std::vector<std::uint32_t> words;

    // Sized and cleared (may throw std::bad_alloc).
    void Reset(std::int32_t newWidth, std::int32_t newHeight);
    std::uint32_t* Line(std::int32_t y) {
        return words.data() + wordsPerLine * static_cast<std::size_t>(y);
    }
    const std::uint32_t* Line(std::int32_t y) const {
        return words.data() + wordsPerLine * static_cast<std::size_t>(y);
    }
    bool Empty() const;
};

// `image` reduced by two as Leptonica's pixReduceRankBinaryCascade(image, 1, 0, 0, 0): half the
// width and height (rounded down), a pixel dark when any of its four is. False, with nothing
// made, where Leptonica makes nothing (an image of one line, or one column).
bool ReduceByTwo(const BitRows& image, BitRows* reduced);

struct SkewFound {
    float angle = 0;       // degrees, as Leptonica's
    float confidence = 0;  // its ratio of the best score to the least; 0 when not to be trusted
};

// The sweep from -range to +range degrees in steps of `delta` over `sweep` (the search image,
// or it reduced by two as pixReduceRankBinaryCascade(search, 1, 0, 0, 0) reduces it), then the
// halving search on `search` down to steps of `least`. Nothing where Leptonica fails (an empty
// search image); angle and confidence 0 where its best angle lies at the sweep's ends. Where the
// processor has AVX2 the row counts go through loops of their own for it (the same counts);
// `vectors` false keeps to the portable loops.
std::optional<SkewFound> FindSkewAngle(const BitRows& search, const BitRows& sweep, float range,
                                       float delta, float least, bool vectors = true);

}  // namespace tovex::imaging
