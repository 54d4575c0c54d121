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

    // A surface of `fill`'s colour (white for windows), or null when its size is negative or
    // beyond kMaxBytes, or when the memory cannot be had. `bottomUp` keeps the rows in memory
    // bottom first, as a bottom-up DIB section has them.
    static std::shared_ptr<ColourSurface> Create(LONG width, LONG height,
                                                 std::uint32_t fill = 0x00FFFFFF,
                                                 bool bottomUp = false);

    // Guards the pixels and the size.
    std::mutex lock;

    LONG Width() const { return width_; }
    LONG Height() const { return height_; }
    // A new size, the old pixels kept at the top-left and the rest white; false (and nothing
    // changed) when the new size is refused. Called with `lock` held.
    bool Resize(LONG width, LONG height);

    // Called with `lock` held; coordinates outside are ignored.
    std::uint32_t At(LONG x, LONG y) const;
    // With the top byte (a DIB section's alpha).
    std::uint32_t RawAt(LONG x, LONG y) const;
    void Set(LONG x, LONG y, std::uint32_t value);
    // [left, right) x [top, bottom), cut to the surface.
    void Fill(RECT rect, std::uint32_t value);
    // The pixels rows top first (a copy for a bottom-up surface).
    std::vector<std::uint32_t> Pixels() const;
    // Where the pixels lie in memory (a DIB section's bits); never changes for a surface that
    // is not resized.
    void* Bits() { return pixels_.data(); }

    // A COLORREF's colour as a pixel, and back.
    static std::uint32_t PixelOf(COLORREF colour);
    static COLORREF ColourOf(std::uint32_t pixel);

private:
    ColourSurface() = default;
    std::size_t IndexOf(LONG x, LONG y) const {
        const LONG row = bottomUp_ ? height_ - 1 - y : y;
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    LONG width_ = 0;
    LONG height_ = 0;
    bool bottomUp_ = false;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace tovex::platform::gdi
