// A caller's pixel buffer as the maker's image libraries receive it (address, bytes per line,
// width, height, bits per pixel, sample order), checked before any byte of it is read, and its
// exchange with Leptonica's images in both directions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "LeptonicaPix.h"

namespace tovex::imaging {

// Owns one Leptonica image; pixDestroy on release.
using PixHolder = PixPtr;

// The largest side the libraries take, in pixels: a page of 30,000 × 30,000 is the limit.
constexpr std::int32_t kLargestSide = 30000;

struct Raster {
    std::uint8_t* buffer = nullptr;
    std::int32_t sync = 0;          // bytes per line of one plane
    std::int32_t width = 0;         // pixels per line
    std::int32_t height = 0;        // lines
    std::int32_t bitsPerPixel = 0;  // 1, 8 or 24
    bool linePlanar = false;        // 24 bits only: each line holds the red, green, blue planes
};

// The bytes the raster spans (sync × planes × height), or nothing when it is not one the
// libraries take: no buffer, a side outside 1 … kLargestSide, a depth other than 1, 8 or 24,
// or a line of one plane shorter than the width's pixels.
std::optional<std::size_t> RasterBytes(const Raster& raster);

// The bytes between the starts of two lines: sync, or three syncs for a line-planar raster.
std::size_t LineStride(const Raster& raster);

// A Leptonica image of the raster's pixels: 1 bit (1 stays 1), 8-bit grey, or 32-bit RGB for
// both 24-bit orders. Null when memory runs out. The raster must have passed RasterBytes.
PixHolder PixFromRaster(const Raster& raster);

// Writes a Leptonica image of the raster's depth and size back into the raster's buffer (the
// padding bits of one-bit lines are left as they were). False when the depth or size differ.
bool PixToRaster(Pix* pix, const Raster& raster);

// Luminance of 8-bit samples of one 24-bit pixel (ITU-R BT.601 weights, rounded).
inline std::uint8_t Luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint8_t>((red * 299 + green * 587 + blue * 114 + 500) / 1000);
}

// A grey (8-bit) Leptonica image of any raster: one bit gives 0 for 1 and 255 for 0 (1 is
// dark), colour its luminance. Null when memory runs out.
PixHolder GreyPixFromRaster(const Raster& raster);

}  // namespace tovex::imaging
