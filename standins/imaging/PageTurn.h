// A page turned about its middle one output line at a time, straight into the caller's buffer:
// bilinear interpolation (weights in 256ths) for grey and colour, the nearest pixel for one bit.
// Nothing the size of the page is allocated, so a deskew costs the reads of the source and the
// writes of its lines and no more.
#pragma once

#include <cstdint>

#include "RasterPix.h"

namespace tovex::imaging {

class PageTurn {
public:
    // `source` turned clockwise by `degrees` as a person sees the page, about the point
    // (width ÷ 2, height ÷ 2) of both images (the integer halves), into an image of the same
    // size, depth and order. Destination pixels whose place lies outside the source take
    // `incoming`: a sample value for grey and colour (every sample), 0 or 1 for one bit. Where
    // the processor has AVX2 the grey blend goes through loops of their own for it (the same
    // bytes); `vectors` false keeps to the portable loops.
    PageTurn(const Raster& source, double degrees, std::uint8_t incoming, bool vectors = true);

    // Writes line `y` (0 … height − 1) of the turned image into `line`, which holds one line of
    // the destination's layout (for a line-planar raster the three planes, `sync` bytes apart).
    // The padding bits of a one-bit line's last byte are kept.
    void Line(std::int32_t y, std::uint8_t* line, std::int32_t sync) const;

private:
    // The source place of pixel 0 of line y and the step from one pixel to the next, in
    // 2^-32 pixels.
    struct Walk {
        std::int64_t x;
        std::int64_t y;
    };
    Walk Start(std::int32_t y) const;
    // A run of pixels from pixel j of a line on which the whole places of the four neighbours
    // move one pixel right a pixel (x, y: the first pixel's top-left neighbour) and only the
    // fractions change, by the steps given (modulo 2^32).
    struct Segment {
        std::int32_t x;
        std::int32_t y;
        std::uint32_t fractionX;
        std::uint32_t fractionY;
        std::uint32_t stepX;
        std::uint32_t stepY;
        std::uint32_t count;
    };
    // `xEnd`: the pixel at which the fraction in x next leaves its whole pixel, as found for an
    // earlier segment of the line (found again once j reaches it; start a line with 0): it
    // changes every few hundred pixels, the fraction in y every few dozen.
    Segment SegmentAt(Walk start, std::int32_t j, std::int32_t end, std::int64_t* xEnd) const;
    // The blend of a run's pixels: the fractions from 32-bit steps (the same as a walk pixel by
    // pixel gives), the neighbours from two source lines.
    struct RunBlend {
        const std::uint8_t* top;
        const std::uint8_t* bottom;
        std::uint8_t* out;
        std::uint32_t fractionX;
        std::uint32_t fractionY;
        std::uint32_t stepX;
        std::uint32_t stepY;

        void Pixel(std::uint32_t k) const;
        static void Blocks(const RunBlend& run, std::uint32_t pixels);
        static void BlocksAvx2(const RunBlend& run, std::uint32_t pixels);
    };
    void (*blendBlocks_)(const RunBlend& run, std::uint32_t pixels);
    // Whether the AVX2 loops may blend sixteen pixels that straddle a change of source line
    // (GreyInnerAvx2): the turn is small enough that sixteen pixels cross at most one.
    bool straddle_ = false;
    // Pixels [first, end) of a grey line's inner run, in blocks of sixteen that may straddle a
    // change of source line, broken only where the whole place in x skips or repeats a pixel.
    void GreyInnerAvx2(const std::uint8_t* plane, std::size_t stride, Walk start,
                       std::int32_t first, std::int32_t end, std::uint8_t* out) const;
    void GreyLine(const std::uint8_t* plane, std::size_t stride, Walk start,
                  std::uint8_t* out) const;
    void ColourLine(Walk start, std::uint8_t* out) const;
    void BitLine(Walk start, std::uint8_t* out) const;
    // The first and the end of the pixels of a line whose four neighbours all lie inside the
    // source.
    void InnerRun(Walk start, std::int32_t* first, std::int32_t* end) const;

    Raster source_;
    std::size_t stride_;
    double cosine_;
    double sine_;
    std::int64_t stepX_;
    std::int64_t stepY_;
    // 1 ÷ the sizes of the fractions' steps along a line (0 for no step).
    double reciprocalX_;
    double reciprocalY_;
    std::uint8_t incoming_;
};

}  // namespace tovex::imaging
