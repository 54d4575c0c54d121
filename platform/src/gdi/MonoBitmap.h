// The pixels of a monochrome bitmap: rows top first, the leftmost pixel in the most significant
// bit, a set bit white (the background colour) and a clear bit black, each row padded to a
// whole number of 16-bit words as Windows keeps a device-dependent bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tovex::platform::gdi {

class MonoBitmap {
public:
    // The largest bitmap drawn here; anything bigger is refused as out of memory before
    // anything is allocated.
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 28;

    // A black bitmap, or nothing when its size is negative or beyond kMaxBytes, or when the
    // memory cannot be had.
    static std::optional<MonoBitmap> Create(std::int32_t width, std::int32_t height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // Bytes per row (BITMAP's bmWidthBytes).
    std::int32_t RowBytes() const { return rowBytes_; }

    bool IsWhite(std::int32_t x, std::int32_t y) const;
    // Pixels outside the bitmap are ignored.
    void SetWhite(std::int32_t x, std::int32_t y, bool white);
    // Whole rectangles, [left, right) x [top, bottom), cut to the bitmap.
    void FillRectangle(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                       bool white);
    void InvertRectangle(std::int64_t left, std::int64_t top, std::int64_t right,
                         std::int64_t bottom);

    const std::uint8_t* Row(std::int32_t y) const { return &bits_[RowOffset(y)]; }

private:
    enum class SpanOperation { Clear, Set, Invert };
    void ApplyToRectangle(std::int64_t left, std::int64_t top, std::int64_t right,
                          std::int64_t bottom, SpanOperation operation);

    MonoBitmap(std::int32_t width, std::int32_t height, std::int32_t rowBytes,
               std::vector<std::uint8_t> bits);
    std::size_t RowOffset(std::int32_t y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(rowBytes_);
    }
    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t rowBytes_ = 0;
    std::vector<std::uint8_t> bits_;
};

}  // namespace tovex::platform::gdi
