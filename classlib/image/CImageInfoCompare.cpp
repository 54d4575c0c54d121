// CImageInfo: comparing two images pixel for pixel, and sums and averages of rectangles.
#include "image/CImageInfo.h"

#include <algorithm>
#include <cstring>

#include "buffers/BitHelpers.h"
#include "windows.h"

namespace {

// The bits of one stored line of one plane that hold pixels.
LONGLONG PixelBitsPerPlaneLine(const CImageInfo& image) {
    LONGLONG bits = static_cast<LONGLONG>(image.Width()) * image.Bps();
    return image.RGBOrder() == LINE_ORDER ? bits : bits * image.Spp();
}

// Only the last line's own bytes have to lie inside the buffer, not its full Sync. With 3 lines,
// Sync 8 and 5 bytes per line, 2 * 8 + 5 = 21 bytes are enough. No lines at all fit even without a
// buffer.
bool PlaneLinesFit(const CImageInfo& image, LONGLONG planeLines, LONGLONG bytesPerLine) {
    if (planeLines == 0) {
        return true;
    }
    return image.GetPtr() != nullptr &&
           (planeLines - 1) * image.Sync() + bytesPerLine <= image.GetSize();
}

}  // namespace

bool CImageInfo::IsEqual(const CImageInfo& other) const {
    // An image without an info block equals nothing, not even itself.
    if (m_lpInfo == nullptr || other.m_lpInfo == nullptr) {
        return false;
    }
    if (Width() != other.Width() || Height() != other.Height() || Bps() != other.Bps() ||
        Spp() != other.Spp() || RGBOrder() != other.RGBOrder()) {
        return false;
    }
    // Every plane line is compared, so colour images count all of their samples.
    LONGLONG bits = PixelBitsPerPlaneLine(*this);
    LONGLONG wholeBytes = bits / 8;
    unsigned remainingBits = static_cast<unsigned>(bits % 8);
    LONGLONG bytesPerLine = wholeBytes + (remainingBits != 0 ? 1 : 0);
    LONGLONG planeLines = static_cast<LONGLONG>(Height()) * Planes();
    if (!PlaneLinesFit(*this, planeLines, bytesPerLine) ||
        !PlaneLinesFit(other, planeLines, bytesPerLine)) {
        return false;
    }
    // The bits after the last pixel are padding and may differ. With 10 one-bit pixels, one whole
    // byte goes through memcmp and only 2 bits of the next byte are compared.
    BYTE lastMask = HighBitsMask(remainingBits);
    for (LONGLONG line = 0; line < planeLines; ++line) {
        // Each side steps by its own Sync, so equal pixels match even when the two images are
        // padded differently.
        const BYTE* mine = GetPtr() + line * Sync();
        const BYTE* theirs = other.GetPtr() + line * other.Sync();
        if (std::memcmp(mine, theirs, static_cast<size_t>(wholeBytes)) != 0) {
            return false;
        }
        if (remainingBits != 0 && ((mine[wholeBytes] ^ theirs[wholeBytes]) & lastMask) != 0) {
            return false;
        }
    }
    return true;
}

ULONGLONG CImageInfo::SumRect(const ImageRect& rectangle, ULONGLONG* count) const {
    LONGLONG x = std::max<LONG>(rectangle.x, 0);
    LONGLONG y = std::max<LONG>(rectangle.y, 0);
    LONGLONG width = std::min<LONGLONG>(rectangle.width, static_cast<LONGLONG>(Width()) - x);
    LONGLONG height = std::min<LONGLONG>(rectangle.height, static_cast<LONGLONG>(Height()) - y);
    ULONGLONG sum = 0;
    ULONGLONG summed = 0;
    if (GetPtr() != nullptr && width > 0 && height > 0) {
        for (LONGLONG line = y; line < y + height; ++line) {
            LONGLONG start = line * Sync() + x;
            // A line that runs past the described buffer is cut at its end, and count then tells
            // how many bytes were really added.
            LONGLONG end = std::min<LONGLONG>(start + width, GetSize());
            for (LONGLONG offset = start; offset < end; ++offset) {
                sum += GetPtr()[offset];
                ++summed;
            }
        }
    }
    if (count != nullptr) {
        *count = summed;
    }
    return sum;
}

ULONGLONG CImageInfo::AverageRect(const ImageRect& rectangle) const {
    ULONGLONG count = 0;
    ULONGLONG sum = SumRect(rectangle, &count);
    if (count == 0) {
        MessageBoxA(nullptr, "Error", nullptr, MB_OK);
        return 0;
    }
    // Adding half the count rounds to the nearest whole number, halves upward: a sum of 10 over 4
    // bytes gives (10 + 2) / 4 = 3.
    return (sum + count / 2) / count;
}
