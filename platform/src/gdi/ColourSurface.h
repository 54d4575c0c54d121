// The pixels of a window's surface: 32 bits a pixel, rows top first, each pixel a COLORREF's
// colour with red in the low byte turned round as a device-independent bitmap keeps it (blue,
// green, red, unused: the value 0x00RRGGBB).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "windef.h"

namespace tovex::platform::gdi {

class ColourSurface {
public:
    // The largest surface drawn here; anything bigger is refused before anything is allocated.
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 28;

    // A white surface, or null when its size is negative or beyond kMaxBytes, or when the
    // memory cannot be had.
    static std::shared_ptr<ColourSurface> Create(LONG width, LONG height);

    // Guards the pixels and the size.
    std::mutex lock;

    LONG Width() const { return width_; }
    LONG Height() const { return height_; }
    // A new size, the old pixels kept at the top-left and the rest white; false (and nothing
    // changed) when the new size is refused. Called with `lock` held.
    bool Resize(LONG width, LONG height);

    // Called with `lock` held; coordinates outside are ignored.
    std::uint32_t At(LONG x, LONG y) const;
    void Set(LONG x, LONG y, std::uint32_t value);
    // [left, right) x [top, bottom), cut to the surface.
    void Fill(RECT rect, std::uint32_t value);
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

    // A COLORREF's colour as a pixel, and back.
    static std::uint32_t PixelOf(COLORREF colour);
    static COLORREF ColourOf(std::uint32_t pixel);

private:
    ColourSurface() = default;

    LONG width_ = 0;
    LONG height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace tovex::platform::gdi
