// Reading a packed device-independent bitmap field by field (little-endian), every size
// checked against the bytes before a pixel is read.
#include "gdi/PackedDib.h"

#include <cstdint>
#include <limits>

#include "system/CallFailure.h"
#include "winerror.h"
#include "wingdi.h"

namespace tovex::platform::gdi {
namespace {

// Turns a packed one-bit, uncompressed DIB into a MonoBitmap. ReadPackedDib reads the header
// fields, refuses what it cannot hold, proves that colour table and pixels lie within the bytes,
// and only then allocates and copies. Each colour becomes black or white by its brightness, and
// rows end up top first whichever way they were stored. Refusals set the last error and return
// nothing.
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMaxColours = 2;
// Half of the largest sum of three channels, 382 after rounding down: a grey of 128 sums to 384
// and turns white, one of 127 sums to 381 and turns black.
constexpr unsigned kBrightnessMiddle = 3 * 255 / 2;

// Does no bounds check: the caller must make sure that offset + 3 lies within the bytes.
std::uint32_t Read32(std::span<const BYTE> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint16_t Read16(std::span<const BYTE> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::optional<MonoBitmap> Refuse(DWORD error) {
    return FailWith<std::optional<MonoBitmap>>(error);
}

}  // namespace

std::optional<MonoBitmap> ReadPackedDib(std::span<const BYTE> bytes) {
    if (bytes.size() < kInfoHeaderSize)
        return Refuse(ERROR_INVALID_DATA);
    const std::uint32_t headerSize = Read32(bytes, 0);
    const auto width = static_cast<std::int32_t>(Read32(bytes, 4));
    const auto height = static_cast<std::int32_t>(Read32(bytes, 8));
    const std::uint16_t planes = Read16(bytes, 12);
    const std::uint16_t bitCount = Read16(bytes, 14);
    const std::uint32_t compression = Read32(bytes, 16);
    const std::uint32_t coloursUsed = Read32(bytes, 32);
    if (headerSize < kInfoHeaderSize || headerSize > bytes.size() || planes != 1)
        return Refuse(ERROR_INVALID_DATA);
    if (bitCount != 1 || compression != BI_RGB)
        return Refuse(ERROR_NOT_SUPPORTED);
    // The smallest 32-bit height has no positive counterpart, so negating it below would overflow.
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min() ||
        coloursUsed > kMaxColours)
        return Refuse(ERROR_INVALID_DATA);
    // A count of 0 means the full table of two colours.
    const std::uint32_t colours = coloursUsed != 0 ? coloursUsed : kMaxColours;
    const bool bottomUp = height > 0;
    const std::int32_t rows = bottomUp ? height : -height;
    // In 64 bits none of these can overflow for 32-bit sizes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
    const std::uint64_t tableOffset = headerSize;
    const std::uint64_t pixelOffset = tableOffset + 4ull * colours;
    if (pixelOffset + rowBytes * static_cast<std::uint64_t>(rows) > bytes.size())
        return Refuse(ERROR_INVALID_DATA);
    bool white[kMaxColours] = {false, false};
    for (std::uint32_t index = 0; index < colours; ++index) {
        const std::size_t entry = tableOffset + 4 * index;
        const unsigned brightness = bytes[entry] + bytes[entry + 1] + bytes[entry + 2];
        white[index] = brightness > kBrightnessMiddle;
    }
    auto bitmap = MonoBitmap::Create(width, rows);
    if (!bitmap)
        return Refuse(ERROR_NOT_ENOUGH_MEMORY);
    for (std::int32_t row = 0; row < rows; ++row) {
        // With a positive height the first stored row is the bottom one: of 10 rows, row 0 goes to
        // y 9.
        const std::int32_t y = bottomUp ? rows - 1 - row : row;
        // DIB rows are padded to 4 bytes but MonoBitmap rows to 2, so a width of 33 takes 8 bytes
        // here and 6 there, and rows cannot be copied whole.
        const std::size_t rowStart = pixelOffset + static_cast<std::size_t>(row) * rowBytes;
        for (std::int32_t x = 0; x < width; ++x) {
            const unsigned index =
                (bytes[rowStart + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1u;
            // An index beyond a one-colour table has no colour: black.
            bitmap->SetWhite(x, y, index < colours && white[index]);
        }
    }
    return bitmap;
}

}  // namespace tovex::platform::gdi
