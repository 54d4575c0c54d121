// Reading a device-independent bitmap of 1, 4, 8, 24 or 32 bits a pixel (BITMAPINFOHEADER, its
// colour table and its rows, as a module's bitmap and icon resources and the DIB calls hold
// it) field by field, every size checked against the bytes before a pixel is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "windef.h"

namespace tovex::platform::gdi {

struct DibLayout {
    std::int32_t width = 0;
    std::int32_t rows = 0;  // the height, less an icon's mask
    bool bottomUp = true;
    std::uint16_t bitCount = 0;
    std::uint32_t colours = 0;  // entries of the colour table
    std::size_t tableOffset = 0;
    std::size_t pixelOffset = 0;
    std::size_t rowBytes = 0;  // each row padded to 4 bytes
};

// The layout of `bytes`, whose header gives `heightParts` times the picture's rows (2 for an
// icon's image over its mask), with the rows of every part within the bytes. Nothing, with
// the last error set, for anything else: ERROR_NOT_SUPPORTED for other depths and compressions,
// ERROR_INVALID_DATA for a header, colour count or size that does not fit the bytes.
std::optional<DibLayout> ReadDibLayout(std::span<const BYTE> bytes, int heightParts = 1);

// The colour table as pixels (0x00RRGGBB).
std::vector<std::uint32_t> DibColourTable(std::span<const BYTE> bytes, const DibLayout& layout);

// The colour-table index of a pixel of 1, 4 or 8 bits; `y` counts from the top.
std::uint32_t DibIndexAt(std::span<const BYTE> bytes, const DibLayout& layout, std::int32_t x,
                         std::int32_t y);

// A pixel as 0xAARRGGBB (the alpha byte only from 32-bit rows, else 0), through `table` for
// indexed depths (an index beyond the table is black); `y` counts from the top.
std::uint32_t DibPixelAt(std::span<const BYTE> bytes, const DibLayout& layout,
                         const std::vector<std::uint32_t>& table, std::int32_t x, std::int32_t y);

}  // namespace tovex::platform::gdi
