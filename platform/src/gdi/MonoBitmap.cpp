// The pixels of a monochrome bitmap.
#include "gdi/MonoBitmap.h"

#include <algorithm>
#include <new>
#include <utility>

namespace tovex::platform::gdi {

// Stores one-bit pixels in a single zeroed byte buffer and changes them one at a time or by
// rectangle. Create checks the size and allocates before it calls the private constructor, so a
// bitmap's buffer matches its dimensions. Filling and inverting both pass through
// ApplyToRectangle, which clips once and then works on whole bytes. There is no locking here;
// callers that share a bitmap must guard it.
std::optional<MonoBitmap> MonoBitmap::Create(std::int32_t width, std::int32_t height) {
    if (width < 0 || height < 0)
        return std::nullopt;
    // In 64 bits neither step can overflow for 32-bit sizes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 15) / 16 * 2;
    const std::uint64_t total = rowBytes * static_cast<std::uint64_t>(height);
    if (total > kMaxBytes)
        return std::nullopt;
    try {
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(total), 0);
        // rowBytes fits 32 bits even when the height is 0 and the total says nothing: the widest
        // width, 2^31 - 1, gives 2^28 bytes.
        return MonoBitmap(width, height, static_cast<std::int32_t>(rowBytes), std::move(bits));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

MonoBitmap::MonoBitmap(std::int32_t width, std::int32_t height, std::int32_t rowBytes,
                       std::vector<std::uint8_t> bits)
    : width_(width), height_(height), rowBytes_(rowBytes), bits_(std::move(bits)) {}

bool MonoBitmap::IsWhite(std::int32_t x, std::int32_t y) const {
    // Outside the bitmap the answer is the same as for a black pixel.
    if (!Contains(x, y))
        return false;
    return (bits_[RowOffset(y) + static_cast<std::size_t>(x / 8)] & (0x80u >> (x % 8))) != 0;
}

void MonoBitmap::SetWhite(std::int32_t x, std::int32_t y, bool white) {
    if (!Contains(x, y))
        return;
    std::uint8_t& byte = bits_[RowOffset(y) + static_cast<std::size_t>(x / 8)];
    const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
    byte = static_cast<std::uint8_t>(white ? (byte | bit) : (byte & ~bit));
}

void MonoBitmap::FillRectangle(std::int64_t left, std::int64_t top, std::int64_t right,
                               std::int64_t bottom, bool white) {
    ApplyToRectangle(left, top, right, bottom, white ? SpanOperation::Set : SpanOperation::Clear);
}

void MonoBitmap::InvertRectangle(std::int64_t left, std::int64_t top, std::int64_t right,
                                 std::int64_t bottom) {
    ApplyToRectangle(left, top, right, bottom, SpanOperation::Invert);
}

// Byte by byte, with a mask for the bytes the span only partly covers.
void MonoBitmap::ApplyToRectangle(std::int64_t left, std::int64_t top, std::int64_t right,
                                  std::int64_t bottom, SpanOperation operation) {
    // Clipping happens in 64 bits, before anything is narrowed to an index. Reversed or empty
    // rectangles then fall out at the test below, which also keeps right - 1 from going negative.
    left = std::max<std::int64_t>(left, 0);
    top = std::max<std::int64_t>(top, 0);
    right = std::min<std::int64_t>(right, width_);
    bottom = std::min<std::int64_t>(bottom, height_);
    if (left >= right || top >= bottom)
        return;
    const auto firstByte = static_cast<std::size_t>(left / 8);
    const auto lastByte = static_cast<std::size_t>((right - 1) / 8);
    for (auto y = static_cast<std::int32_t>(top); y < bottom; ++y) {
        std::uint8_t* row = &bits_[RowOffset(y)];
        for (std::size_t index = firstByte; index <= lastByte; ++index) {
            unsigned mask = 0xFFu;
            // For columns 3 to 12 (left 3, right 13) byte 0 gets 0x1F and byte 1 gets 0xF8. When
            // both ends share a byte both cuts apply: left 2, right 5 gives 0x3F and 0xF8,
            // together 0x38, which is columns 2 to 4.
            if (index == firstByte)
                mask &= 0xFFu >> (left % 8);
            if (index == lastByte)
                mask &= 0xFFu << (7 - (right - 1) % 8);
            mask &= 0xFFu;
            switch (operation) {
                case SpanOperation::Clear:
                    row[index] = static_cast<std::uint8_t>(row[index] & ~mask);
                    break;
                case SpanOperation::Set:
                    row[index] = static_cast<std::uint8_t>(row[index] | mask);
                    break;
                case SpanOperation::Invert:
                    row[index] = static_cast<std::uint8_t>(row[index] ^ mask);
                    break;
            }
        }
    }
}

}  // namespace tovex::platform::gdi
