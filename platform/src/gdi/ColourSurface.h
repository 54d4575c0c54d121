// The pixels of a window's surface or of a colour bitmap. Colours go in and out as pixel values
// (a COLORREF's colour with red in the low byte turned round as a device-independent bitmap
// keeps it: blue, green, red, unused, the value 0x00RRGGBB). A window's surface and most
// bitmaps hold 32 bits a pixel; a DIB section holds its rows in its own depth (1, 4, 8 or 24
// bits, rows padded to 4 bytes), a colour going into an indexed one as the nearest colour of
// its table, as Windows maps it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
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
    // A DIB section's pixels of 1, 4, 8, 24 or 32 bits, all bytes zero; `table` (2^bits
    // entries at most, black where shorter) for the indexed depths. Null as Create.
    static std::shared_ptr<ColourSurface> CreateDib(LONG width, LONG height, WORD bitCount,
                                                    bool bottomUp,
                                                    std::vector<std::uint32_t> table = {});
    // The bytes of `bitCount`-bit rows of `width` pixels padded to 4 bytes, and of `height` of
    // them; nothing past kMaxBytes.
    static std::optional<std::size_t> DibRowBytes(LONG width, WORD bitCount);

    // Guards the pixels and the size.
    std::mutex lock;

    LONG Width() const { return width_; }
    LONG Height() const { return height_; }
    WORD BitCount() const { return bitCount_; }
    // Bytes from one row to the next in memory.
    std::size_t RowBytes() const { return rowBytes_; }
    bool BottomUp() const { return bottomUp_; }
    // The colour table of an indexed surface (2^bits entries), pixel values.
    const std::vector<std::uint32_t>& Table() const { return table_; }
    // A new size, the old pixels kept at the top-left and the rest white; false (and nothing
    // changed) when the new size is refused or the surface is not of 32 bits. Called with
    // `lock` held.
    bool Resize(LONG width, LONG height);

    // Called with `lock` held; coordinates outside are ignored.
    std::uint32_t At(LONG x, LONG y) const;
    // With the top byte (a DIB section's alpha; 0 below 32 bits).
    std::uint32_t RawAt(LONG x, LONG y) const;
    void Set(LONG x, LONG y, std::uint32_t value);
    // [left, right) x [top, bottom), cut to the surface.
    void Fill(RECT rect, std::uint32_t value);
    // The pixels rows top first (a copy for a bottom-up surface).
    std::vector<std::uint32_t> Pixels() const;
    // Where the pixels lie in memory (a DIB section's bits, RowBytes() x Height() bytes);
    // never changes for a surface that is not resized.
    void* Bits() { return pixels_.data(); }

    // The index of the colour of `table` nearest to a pixel value (the first of equals).
    static std::uint32_t NearestIndex(const std::vector<std::uint32_t>& table, std::uint32_t value);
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
    // Below 32 bits: the row's bytes, and a pixel read and written in the surface's depth.
    std::uint8_t* RowAt(LONG y) {
        const LONG row = bottomUp_ ? height_ - 1 - y : y;
        return reinterpret_cast<std::uint8_t*>(pixels_.data()) +
               static_cast<std::size_t>(row) * rowBytes_;
    }
    const std::uint8_t* RowAt(LONG y) const { return const_cast<ColourSurface*>(this)->RowAt(y); }
    std::uint32_t Read(LONG x, LONG y) const;
    void Write(LONG x, LONG y, std::uint32_t stored);
    // What a pixel value is stored as: its nearest table index for an indexed depth.
    std::uint32_t Stored(std::uint32_t value);

    LONG width_ = 0;
    LONG height_ = 0;
    bool bottomUp_ = false;
    WORD bitCount_ = 32;
    std::size_t rowBytes_ = 0;
    // 32 bits: one element a pixel; below, the rows' bytes in whole elements.
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint32_t> table_;
    // The last colour looked up in the table, and its index.
    std::uint32_t lastColour_ = 0xFFFFFFFFu;
    std::uint32_t lastIndex_ = 0;
};

}  // namespace tovex::platform::gdi
