// Reading device-independent bitmaps field by field (little-endian), with checked sizes.
#include "gdi/DibReader.h"

#include <algorithm>
#include <iterator>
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

std::optional<CallerDib> ReadCallerDib(const BITMAPINFO* info, std::uint64_t bufferRows) {
    using Refused = std::optional<CallerDib>;
    if (info == nullptr)
        return FailWith<Refused>(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // BITMAPINFOHEADER and its later forms (V4, V5): the colour table follows the header.
    constexpr DWORD kLargestHeader = 124;
    if (header.biSize < kInfoHeaderSize || header.biSize > kLargestHeader || header.biPlanes != 1)
        return FailWith<Refused>(ERROR_INVALID_PARAMETER);
    const WORD bitCount = header.biBitCount;
    if ((bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) ||
        header.biCompression != BI_RGB)
        return FailWith<Refused>(ERROR_NOT_SUPPORTED);
    if (header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == std::numeric_limits<LONG>::min())
        return FailWith<Refused>(ERROR_INVALID_PARAMETER);
    CallerDib dib;
    dib.width = header.biWidth;
    dib.bottomUp = header.biHeight > 0;
    dib.height = dib.bottomUp ? header.biHeight : -header.biHeight;
    dib.bitCount = bitCount;
    // In 64 bits nothing here can overflow for 32-bit sizes.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(dib.width) * bitCount + 31) / 32 * 4;
    constexpr std::uint64_t kCeiling = std::uint64_t{1} << 28;
    if (rowBytes > kCeiling ||
        rowBytes * std::uint64_t{static_cast<std::uint32_t>(dib.height)} > kCeiling ||
        (bufferRows > kCeiling || rowBytes * bufferRows > kCeiling))
        return FailWith<Refused>(ERROR_NOT_ENOUGH_MEMORY);
    dib.rowBytes = static_cast<std::size_t>(rowBytes);
    if (bitCount <= 8) {
        const std::uint32_t most = 1u << bitCount;
        const std::uint32_t used =
            header.biClrUsed != 0 && header.biClrUsed < most ? header.biClrUsed : most;
        dib.table.assign(most, 0);
        const BYTE* entries = reinterpret_cast<const BYTE*>(info) + header.biSize;
        for (std::uint32_t index = 0; index < used; ++index) {
            const BYTE* entry = entries + 4 * std::size_t{index};
            dib.table[index] = static_cast<std::uint32_t>(entry[0]) |
                               static_cast<std::uint32_t>(entry[1]) << 8 |
                               static_cast<std::uint32_t>(entry[2]) << 16;
        }
    }
    return dib;
}

std::uint32_t CallerDibPixel(const CallerDib& dib, const BYTE* row, std::int32_t x) {
    const auto column = static_cast<std::size_t>(x);
    switch (dib.bitCount) {
        case 1:
            return dib.table[(row[column / 8] >> (7 - column % 8)) & 1u];
        case 4:
            return dib.table[(row[column / 2] >> (column % 2 == 0 ? 4 : 0)) & 0x0Fu];
        case 8:
            return dib.table[row[column]];
        default: {
            const BYTE* at = row + column * (dib.bitCount / 8u);
            return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                   static_cast<std::uint32_t>(at[2]) << 16;
        }
    }
}

void StoreDibPixel(BYTE* row, WORD bitCount, std::int32_t x, std::uint32_t stored) {
    const auto column = static_cast<std::size_t>(x);
    switch (bitCount) {
        case 1: {
            const auto bit = static_cast<BYTE>(0x80u >> (column % 8));
            row[column / 8] =
                static_cast<BYTE>(stored != 0 ? row[column / 8] | bit : row[column / 8] & ~bit);
            return;
        }
        case 4: {
            const unsigned shift = column % 2 == 0 ? 4 : 0;
            row[column / 2] = static_cast<BYTE>((row[column / 2] & ~(0x0Fu << shift)) |
                                                (stored & 0x0Fu) << shift);
            return;
        }
        case 8:
            row[column] = static_cast<BYTE>(stored);
            return;
        default: {
            BYTE* at = row + column * (bitCount / 8u);
            at[0] = static_cast<BYTE>(stored);
            at[1] = static_cast<BYTE>(stored >> 8);
            at[2] = static_cast<BYTE>(stored >> 16);
            if (bitCount == 32)
                at[3] = 0;
            return;
        }
    }
}

std::vector<std::uint32_t> DefaultDibTable(WORD bitCount) {
    // Pixel values (0x00RRGGBB).
    static constexpr std::uint32_t kVga[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
        0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    static constexpr std::uint32_t kFirstTen[10] = {0x000000, 0x800000, 0x008000, 0x808000,
                                                    0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                                    0xC0DCC0, 0xA6CAF0};
    static constexpr std::uint32_t kLastTen[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
                                                   0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
                                                   0x00FFFF, 0xFFFFFF};
    switch (bitCount) {
        case 1:
            return {0x000000, 0xFFFFFF};
        case 4:
            return {std::begin(kVga), std::end(kVga)};
        case 8: {
            std::vector<std::uint32_t> table(256);
            std::copy(std::begin(kFirstTen), std::end(kFirstTen), table.begin());
            for (std::uint32_t index = 10; index < 246; ++index) {
                const std::uint32_t red = (index & 0x07u) << 5;
                const std::uint32_t green = (index & 0x38u) << 2;
                const std::uint32_t blue = index & 0xC0u;
                table[index] = red << 16 | green << 8 | blue;
            }
            std::copy(std::begin(kLastTen), std::end(kLastTen), table.begin() + 246);
            return table;
        }
        default:
            return {};
    }
}

}  // namespace tovex::platform::gdi
