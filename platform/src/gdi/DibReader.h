// Reading a device-independent bitmap of 1, 4, 8, 24 or 32 bits a pixel (BITMAPINFOHEADER, its
// colour table and its rows, as a module's bitmap and icon resources and the DIB calls hold
// it) field by field, every size checked against the bytes before a pixel is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "windef.h"
#include "wingdi.h"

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

// A device-independent bitmap a caller hands over as a BITMAPINFO and bits apart (the DIB
// calls): its header read (40 to 124 bytes; 1, 4, 8, 24 or 32 bits, BI_RGB) and its colour
// table (biClrUsed entries, or 2^bits when 0 or more, the rest black) taken from the bytes after
// the header, as Windows reads them. `rowBytes` times `rows` is checked against the colour
// surfaces' ceiling before anything is read.
struct CallerDib {
    std::int32_t width = 0;
    std::int32_t height = 0;  // rows, positive
    bool bottomUp = true;
    WORD bitCount = 0;
    std::size_t rowBytes = 0;
    std::vector<std::uint32_t> table;  // pixel values, 2^bits entries for the indexed depths
};

// Nothing with ERROR_INVALID_PARAMETER for a header that does not describe such a bitmap
// (ERROR_NOT_SUPPORTED for another depth or a compression), or ERROR_NOT_ENOUGH_MEMORY when
// `bufferRows` rows would pass the ceiling.
std::optional<CallerDib> ReadCallerDib(const BITMAPINFO* info, std::uint64_t bufferRows);

// The colour at column `x` of a row of a caller's bits (a pixel value; 32-bit rows without
// their top byte).
std::uint32_t CallerDibPixel(const CallerDib& dib, const BYTE* row, std::int32_t x);

// Writes a stored value (an index for the indexed depths, else a pixel value) at column `x`.
void StoreDibPixel(BYTE* row, WORD bitCount, std::int32_t x, std::uint32_t stored);

// The colour table Windows gives a device-dependent bitmap read at an indexed depth: black and
// white for 1 bit, the 16 colours of the VGA for 4 (the dark grey before the light one, as
// Wine's drawing has them), and for 8 the 20 system colours at both ends with a 3-3-2 ramp of
// red, green and blue between them.
std::vector<std::uint32_t> DefaultDibTable(WORD bitCount);

}  // namespace tovex::platform::gdi
