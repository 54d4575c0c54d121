// CImageInfo: filling columns, rows, rectangles, the area around a rectangle and the line
// padding. The page filters paint borders and masks with these. Every area is first cut to the
// image, so a rectangle partly outside it fills only what lies inside.
#include "image/CImageInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "buffers/BitHelpers.h"

namespace {

// Colours are packed as 0xRRGGBB, so 0x112233 splits into red 0x11, green 0x22 and blue 0x33.
// FillColumn and FillRow use the three helpers for colour images; grey images take the low byte of
// the value.
BYTE RedOf(DWORD colour) {
    return static_cast<BYTE>((colour >> 16) & 0xFF);
}

BYTE GreenOf(DWORD colour) {
    return static_cast<BYTE>((colour >> 8) & 0xFF);
}

BYTE BlueOf(DWORD colour) {
    return static_cast<BYTE>(colour & 0xFF);
}

// a + b, kept inside the LONG range.
LONG SaturatedSum(LONG a, LONG b) {
    return static_cast<LONG>(
        std::clamp<LONGLONG>(static_cast<LONGLONG>(a) + b, LONG{INT32_MIN}, LONG{INT32_MAX}));
}

// Cuts the run [start, start + count) to [0, limit); false when nothing is left.
bool ClipRun(LONG& start, LONG& count, LONG limit) {
    // The sum is formed in 64 bits, so a large start and count can't overflow. A start of -3 with
    // count 10 and limit 5 gives first 0 and end 5; a negative count leaves nothing.
    LONGLONG first = std::max<LONGLONG>(start, 0);
    LONGLONG end = std::min<LONGLONG>(static_cast<LONGLONG>(start) + count, limit);
    if (end <= first) {
        return false;
    }
    start = static_cast<LONG>(first);
    count = static_cast<LONG>(end - first);
    return true;
}

}  // namespace

void CImageInfo::FillColumn(LONG x, LONG y, LONG count, DWORD value) {
    if (GetPtr() == nullptr || x < 0 || x >= Width() || !ClipRun(y, count, Height())) {
        return;
    }
    LPBYTE buffer = GetPtr();
    LONGLONG lineSync = LineSync();
    // A one-bit column has its bits set whatever the value is; the value matters only at 8 bits.
    if (Bps() == 1) {
        if (Spp() != 1) {
            ReportUnservedLayout(__LINE__);
            return;
        }
        SetBitColumn(buffer + y * lineSync, static_cast<size_t>(x), static_cast<size_t>(lineSync),
                     static_cast<size_t>(count));
        return;
    }
    // Other depths are left unpainted without a report.
    if (Bps() != 8) {
        return;
    }
    const BYTE colour[3] = {RedOf(value), GreenOf(value), BlueOf(value)};
    for (LONGLONG line = y; line < static_cast<LONGLONG>(y) + count; ++line) {
        LPBYTE start = buffer + line * lineSync;
        if (Spp() == 1) {
            start[x] = static_cast<BYTE>(value);
        } else if (Spp() == 3 && RGBOrder() == LINE_ORDER) {
            // The planes of one line follow each other at a distance of Sync, so one pixel is
            // three bytes lying Sync apart.
            for (LONG plane = 0; plane < 3; ++plane) {
                start[static_cast<LONGLONG>(plane) * Sync() + x] = colour[plane];
            }
        } else if (Spp() == 3) {
            std::memcpy(start + 3LL * x, colour, 3);
        } else {
            ReportUnservedLayout(__LINE__);
            return;
        }
    }
}

void CImageInfo::FillRow(LONG y, LONG x, LONG count, DWORD value) {
    if (GetPtr() == nullptr || y < 0 || y >= Height() || !ClipRun(x, count, Width())) {
        return;
    }
    LPBYTE line = GetPtr() + static_cast<LONGLONG>(y) * LineSync();
    if (Bps() == 1) {
        if (Spp() != 1) {
            ReportUnservedLayout(__LINE__);
            return;
        }
        SetBitRun(line, static_cast<size_t>(x), static_cast<size_t>(count));
        return;
    }
    if (Bps() != 8) {
        return;
    }
    if (Spp() == 1) {
        std::memset(line + x, static_cast<BYTE>(value), static_cast<size_t>(count));
    } else if (Spp() == 3 && RGBOrder() == LINE_ORDER) {
        const BYTE colour[3] = {RedOf(value), GreenOf(value), BlueOf(value)};
        for (LONG plane = 0; plane < 3; ++plane) {
            std::memset(line + static_cast<LONGLONG>(plane) * Sync() + x, colour[plane],
                        static_cast<size_t>(count));
        }
    } else {
        // Pixel-order colour ends here as well: FillRow reports it and paints nothing, while
        // FillColumn and FillRect do serve that layout.
        ReportUnservedLayout(__LINE__);
    }
}

void CImageInfo::FillRect(const ImageRect& rectangle, BYTE first, BYTE second, BYTE third) {
    LONG x = rectangle.x;
    LONG width = rectangle.width;
    LONG y = rectangle.y;
    LONG height = rectangle.height;
    // Both axes are cut before any line is touched, and a width or height of zero or less paints
    // nothing. FillOutside relies on this for bands that fall outside the image.
    if (GetPtr() == nullptr || !ClipRun(x, width, Width()) || !ClipRun(y, height, Height())) {
        return;
    }
    const BYTE values[3] = {first, second, third};
    bool sameValues = first == second && second == third;
    bool served = Spp() == 1 || (Bps() == 8 && Spp() == 3);
    if (!served) {
        ReportUnservedLayout(__LINE__);
        return;
    }
    for (LONGLONG lineIndex = y; lineIndex < static_cast<LONGLONG>(y) + height; ++lineIndex) {
        LPBYTE line = GetPtr() + lineIndex * LineSync();
        if (Bps() != 8) {
            // Any other single-sample depth is cleared as a one-bit image would be.
            ClearBitRun(line, static_cast<size_t>(x), static_cast<size_t>(width));
        } else if (Spp() == 1) {
            std::memset(line + x, first, static_cast<size_t>(width));
        } else if (RGBOrder() == LINE_ORDER) {
            for (LONG plane = 0; plane < 3; ++plane) {
                std::memset(line + static_cast<LONGLONG>(plane) * Sync() + x, values[plane],
                            static_cast<size_t>(width));
            }
        } else if (sameValues) {
            // Three equal values need no pixel borders, so one memset covers 3 * width bytes of
            // the line.
            std::memset(line + 3LL * x, first, 3 * static_cast<size_t>(width));
        } else {
            for (LONGLONG pixel = x; pixel < static_cast<LONGLONG>(x) + width; ++pixel) {
                std::memcpy(line + 3 * pixel, values, 3);
            }
        }
    }
}

void CImageInfo::FillOutside(const ImageRect& rectangle, BYTE first, BYTE second, BYTE third) {
    // A negative size means there is no rectangle to keep, so the whole image is filled.
    if (rectangle.width < 0 || rectangle.height < 0) {
        FillRect({0, 0, Width(), Height()}, first, second, third);
        return;
    }
    LONG bottom = SaturatedSum(rectangle.y, rectangle.height);
    LONG right = SaturatedSum(rectangle.x, rectangle.width);
    // Two full-width bands go above and below, then two side bands only as high as the rectangle,
    // so the bands don't overlap. In a 100 by 80 image with {10, 20, 30, 40}, bottom is 60 and
    // right is 40: the first two bands are 20 lines high each, the side bands 10 and 60 columns
    // wide.
    FillRect({0, 0, Width(), rectangle.y}, first, second, third);
    FillRect({0, bottom, Width(), SaturatedSum(Height(), -bottom)}, first, second, third);
    FillRect({0, rectangle.y, rectangle.x, rectangle.height}, first, second, third);
    FillRect({right, rectangle.y, SaturatedSum(Width(), -right), rectangle.height}, first, second,
             third);
}

void CImageInfo::FillPadding(BYTE value) {
    if (Bps() != 8 || RGBOrder() != LINE_ORDER) {
        ReportUnservedLayout(__LINE__);
        return;
    }
    if (GetPtr() == nullptr || Sync() <= Width()) {
        return;
    }
    // Every plane of every line has its own padding, so a height of 100 with 3 samples gives 300
    // stretches to fill.
    LONGLONG planeLines = static_cast<LONGLONG>(Height()) * Spp();
    for (LONGLONG planeLine = 0; planeLine < planeLines; ++planeLine) {
        // With Width 1000 and Sync 1008, the 8 bytes from offset 1000 of each plane line get the
        // value and the pixels stay as they are.
        std::memset(GetPtr() + planeLine * Sync() + Width(), value,
                    static_cast<size_t>(Sync() - Width()));
    }
}
