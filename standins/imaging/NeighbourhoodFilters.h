// The 3 × 3 neighbourhood filters of the image-processing library: the median (the fifth of
// the nine samples) and the mean (rounded) of a grey plane, edge samples repeated beyond the
// plane; and the one-bit clean-up (isolated dots and pinholes, through Leptonica's
// hit-and-miss transform) and thin-line thickening, pixels beyond the plane being paper (0).
// Each output line depends on the line below it and at most three lines above it (one for the
// grey filters), so a caller may work through an image in bands, holding one line back and
// handing each band over with the lines above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GreyPlane.h"

namespace tovex::imaging {

// The grey filters a line at a time, for callers that hold their lines elsewhere (the band
// entries of the image-processing library): `bytes` samples a line, each sample's neighbours
// across `step` bytes away (1 for a plane, 3 for pixel-interleaved colour, whose three samples
// are then filtered each on its own), edge samples repeated. The scratch lines are made by the
// constructor (which may throw std::bad_alloc); a line then cannot fail. The output line must
// not overlap the three source lines. Where the processor has AVX2 the lines go through loops
// of their own for it (the same bytes); `vectors` false keeps to the portable loops.
class Lines3 {
public:
    enum class Kind { Median, Mean };
    Lines3(Kind kind, std::size_t bytes, std::size_t step, bool vectors = true);
    void operator()(const std::uint8_t* above, const std::uint8_t* at, const std::uint8_t* below,
                    std::uint8_t* out);

private:
    Kind kind_;
    std::size_t bytes_;
    std::size_t step_;
    bool avx2_ = false;
    std::vector<std::uint8_t> low_, middle_, high_;
    std::vector<std::uint16_t> sums_;
};
// The lines above an output line that it depends on.
inline constexpr int kGreyFilterReach = 1;
inline constexpr int kBitsFilterReach = 3;

// What FilterBits does, or-ed together.
inline constexpr unsigned kBitsCleanDots = 1;  // dots with no ink neighbour go, pinholes fill
inline constexpr unsigned kBitsThicken = 2;    // one-pixel lines grow to two (right, down)

// `source` one-bit lines (most significant bit first, 1 ink; width in pixels), into `target`
// ((width + 7) ÷ 8 bytes a line, the unused bits 0). The clean-up comes first.
ImagingResult FilterBits(const GreyPlane& source, unsigned what, const GreyTarget& target);

}  // namespace tovex::imaging
