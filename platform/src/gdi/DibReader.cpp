// Reading device-independent bitmaps field by field (little-endian), with checked sizes.
#include "gdi/DibReader.h"

#include <limits>

#include "system/CallFailure.h"
#include "winerror.h"
#include "wingdi.h"

namespace tovex::platform::gdi {
namespace {

constexpr std::size_t kInfoHeaderSize = 40;

std::uint32_t Read32(std::span<const BYTE> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

std::uint16_t Read16(std::span<const BYTE> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::optional<DibLayout> Refuse(DWORD error) {
    return FailWith<std::optional<DibLayout>>(error);
}

}  // namespace

std::optional<DibLayout> ReadDibLayout(std::span<const BYTE> bytes, int heightParts) {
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
    if ((bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) ||
        compression != BI_RGB)
        return Refuse(ERROR_NOT_SUPPORTED);
    if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min() ||
        heightParts < 1)
        return Refuse(ERROR_INVALID_DATA);
    const std::int32_t allRows = height > 0 ? height : -height;
    if (allRows % heightParts != 0)
        return Refuse(ERROR_INVALID_DATA);
    // An indexed depth holds at most 2^bits colours; the others may carry a table they do not
    // use, at most 256 entries here.
    const std::uint32_t mostColours = bitCount <= 8 ? (1u << bitCount) : 256u;
    if (coloursUsed > mostColours)
        return Refuse(ERROR_INVALID_DATA);
    DibLayout layout;
    layout.width = width;
    layout.rows = allRows / heightParts;
    layout.bottomUp = height > 0;
    layout.bitCount = bitCount;
    layout.colours = coloursUsed != 0 ? coloursUsed : (bitCount <= 8 ? mostColours : 0);
    // In 64 bits none of these can overflow for 32-bit sizes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    const std::uint64_t pixelOffset = std::uint64_t{headerSize} + 4ull * layout.colours;
    const std::uint64_t end = pixelOffset + rowBytes * static_cast<std::uint64_t>(allRows);
    if (end > bytes.size())
        return Refuse(ERROR_INVALID_DATA);
    layout.tableOffset = headerSize;
    layout.pixelOffset = static_cast<std::size_t>(pixelOffset);
    layout.rowBytes = static_cast<std::size_t>(rowBytes);
    return layout;
}

std::vector<std::uint32_t> DibColourTable(std::span<const BYTE> bytes, const DibLayout& layout) {
    std::vector<std::uint32_t> table(layout.colours);
    for (std::uint32_t index = 0; index < layout.colours; ++index)
        table[index] = Read32(bytes, layout.tableOffset + 4 * std::size_t{index}) & 0x00FFFFFFu;
    return table;
}

namespace {

std::size_t RowStart(const DibLayout& layout, std::int32_t y) {
    const std::int32_t row = layout.bottomUp ? layout.rows - 1 - y : y;
    return layout.pixelOffset + static_cast<std::size_t>(row) * layout.rowBytes;
}

}  // namespace

std::uint32_t DibIndexAt(std::span<const BYTE> bytes, const DibLayout& layout, std::int32_t x,
                         std::int32_t y) {
    const std::size_t start = RowStart(layout, y);
    const auto column = static_cast<std::size_t>(x);
    switch (layout.bitCount) {
        case 1:
            return (bytes[start + column / 8] >> (7 - column % 8)) & 1u;
        case 4:
            return (bytes[start + column / 2] >> (column % 2 == 0 ? 4 : 0)) & 0x0Fu;
        default:
            return bytes[start + column];
    }
}

std::uint32_t DibPixelAt(std::span<const BYTE> bytes, const DibLayout& layout,
                         const std::vector<std::uint32_t>& table, std::int32_t x, std::int32_t y) {
    if (layout.bitCount <= 8) {
        const std::uint32_t index = DibIndexAt(bytes, layout, x, y);
        return index < table.size() ? table[index] : 0;
    }
    const std::size_t at =
        RowStart(layout, y) + static_cast<std::size_t>(x) * (layout.bitCount / 8u);
    if (layout.bitCount == 24)
        return static_cast<std::uint32_t>(bytes[at]) |
               static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes[at + 2]) << 16;
    return Read32(bytes, at);
}

}  // namespace tovex::platform::gdi
