// Monochrome bitmaps: CreateCompatibleBitmap, PatBlt, BitBlt and GetDIBits.
//
// Every surface draws one bit per pixel, so every bitmap made here is monochrome. GetDIBits
// reads it as Windows hands out a device-independent bitmap: rows bottom first, each padded
// to a multiple of 4 bytes with clear bits, and a colour table of black (0) and white (1).
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

constexpr WORD kBitsPerPixel = 1;
constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

std::shared_ptr<BitmapObject> BitmapOfSurface(HDC surface) {
    const auto state = StateOfSurface(surface);
    return state ? state->bitmap : nullptr;
}

bool FillWithRasterOperation(BitmapObject& bitmap, std::int64_t left, std::int64_t top,
                             std::int64_t right, std::int64_t bottom, DWORD rop) {
    std::lock_guard lock(bitmap.pixelLock);
    switch (rop) {
        case WHITENESS:
            bitmap.pixels.FillRectangle(left, top, right, bottom, true);
            return true;
        case BLACKNESS:
            bitmap.pixels.FillRectangle(left, top, right, bottom, false);
            return true;
        case DSTINVERT:
            bitmap.pixels.InvertRectangle(left, top, right, bottom);
            return true;
        default:
            return false;
    }
}

// Copies a rectangle of `source` onto `target` at (x, y); parts outside either are left out.
// Works through a copy of the source pixels, so a bitmap may be copied onto itself.
void CopyPixels(MonoBitmap& target, std::int64_t x, std::int64_t y, std::int64_t width,
                std::int64_t height, const MonoBitmap& source, std::int64_t sourceX,
                std::int64_t sourceY) {
    // Cut the rectangle to the source, then to the target.
    const std::int64_t skipLeft = std::max<std::int64_t>({0, -sourceX, -x});
    const std::int64_t skipTop = std::max<std::int64_t>({0, -sourceY, -y});
    const std::int64_t columns =
        std::min<std::int64_t>({width, source.Width() - sourceX, target.Width() - x}) - skipLeft;
    const std::int64_t rows =
        std::min<std::int64_t>({height, source.Height() - sourceY, target.Height() - y}) - skipTop;
    if (columns <= 0 || rows <= 0)
        return;
    std::vector<bool> copied(static_cast<std::size_t>(columns * rows));
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int64_t column = 0; column < columns; ++column)
            copied[static_cast<std::size_t>(row * columns + column)] =
                source.IsWhite(static_cast<std::int32_t>(sourceX + skipLeft + column),
                               static_cast<std::int32_t>(sourceY + skipTop + row));
    }
    for (std::int64_t row = 0; row < rows; ++row) {
        for (std::int64_t column = 0; column < columns; ++column)
            target.SetWhite(static_cast<std::int32_t>(x + skipLeft + column),
                            static_cast<std::int32_t>(y + skipTop + row),
                            copied[static_cast<std::size_t>(row * columns + column)]);
    }
}

// Bytes per row of a one-bit device-independent bitmap.
std::size_t DibRowBytes(std::int32_t width) {
    return (static_cast<std::size_t>(width) * kBitsPerPixel + 31) / 32 * 4;
}

void WriteColourTable(BITMAPINFO* info) {
    RGBQUAD colours[2] = {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
    // The table lies beyond the declared one-entry array: copied as bytes.
    std::memcpy(reinterpret_cast<BYTE*>(info) + info->bmiHeader.biSize, colours, sizeof colours);
}

}  // namespace

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) try {
    if (!StateOfSurface(hdc))
        return nullptr;
    if (cx < 0 || cy < 0)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER);
    // As on Windows, an empty size gives a 1 x 1 bitmap.
    if (cx == 0 || cy == 0)
        cx = cy = 1;
    auto pixels = MonoBitmap::Create(cx, cy);
    if (!pixels)
        return FailWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
    auto bitmap = std::make_shared<BitmapObject>(std::move(*pixels));
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return static_cast<HBITMAP>(table.Add(std::move(bitmap)));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HBITMAP>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) try {
    bool handled = false;
    const bool drawn = ColourPatBlt(hdc, x, y, w, h, rop, handled);
    if (handled)
        return drawn ? TRUE : FALSE;
    const auto bitmap = BitmapOfSurface(hdc);
    if (!bitmap)
        return FALSE;
    // A negative width or height reaches back from (x, y).
    std::int64_t left = x, top = y, right = std::int64_t{x} + w, bottom = std::int64_t{y} + h;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (!FillWithRasterOperation(*bitmap, left, top, right, bottom, rop))
        return FailWith(ERROR_INVALID_PARAMETER);  // patterns need brushes, which come later
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                   DWORD rop) try {
    const bool usesSource = rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT || rop == SRCINVERT;
    if (usesSource) {
        bool handled = false;
        const bool drawn = ColourBitBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, rop, handled);
        if (handled)
            return drawn ? TRUE : FALSE;
    }
    if (rop != SRCCOPY)
        return PatBlt(hdc, x, y, cx, cy, rop);
    const auto target = BitmapOfSurface(hdc);
    if (!target)
        return FALSE;
    const auto source = BitmapOfSurface(hdcSrc);
    if (!source)
        return FALSE;
    if (source == target) {
        std::lock_guard lock(target->pixelLock);
        CopyPixels(target->pixels, x, y, cx, cy, target->pixels, x1, y1);
    } else {
        std::scoped_lock lock(target->pixelLock, source->pixelLock);
        CopyPixels(target->pixels, x, y, cx, cy, source->pixels, x1, y1);
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage) {
    std::shared_ptr<BitmapObject> bitmap;
    {
        GdiTable& table = GdiTable::Instance();
        std::lock_guard lock(table.Lock());
        bitmap = table.Find<BitmapObject>(hbm, ObjectKind::Bitmap);
        if (!table.Find<SurfaceObject>(hdc, ObjectKind::Surface) || !bitmap)
            return FailWith<int>(ERROR_INVALID_HANDLE);
        if (bitmap->colour)
            return FailWith<int>(ERROR_NOT_SUPPORTED);  // a DIB section: its bits are the caller's
    }
    if (lpbmi == nullptr || lpbmi->bmiHeader.biSize < kInfoHeaderSize || usage != DIB_RGB_COLORS)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    BITMAPINFOHEADER& header = lpbmi->bmiHeader;
    std::lock_guard lock(bitmap->pixelLock);
    const MonoBitmap& pixels = bitmap->pixels;
    const std::size_t rowBytes = DibRowBytes(pixels.Width());
    const auto imageSize = rowBytes * static_cast<std::size_t>(pixels.Height());
    // Beyond 4 GiB no device-independent bitmap can describe the image.
    if (imageSize > std::numeric_limits<DWORD>::max())
        return FailWith<int>(ERROR_NOT_ENOUGH_MEMORY);
    if (lpvBits == nullptr && header.biBitCount == 0) {
        // The header query: the bitmap's own format, without colours.
        header.biWidth = pixels.Width();
        header.biHeight = pixels.Height();
        header.biPlanes = 1;
        header.biBitCount = kBitsPerPixel;
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(imageSize);
        header.biXPelsPerMeter = header.biYPelsPerMeter = 0;
        header.biClrUsed = header.biClrImportant = 0;
        return pixels.Height() > 0 ? pixels.Height() : 1;
    }
    // Reading converts nothing: one bit per pixel, bottom row first, at the bitmap's size.
    if (header.biBitCount != kBitsPerPixel || header.biCompression != BI_RGB ||
        header.biWidth != pixels.Width() || header.biHeight != pixels.Height())
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    header.biSizeImage = static_cast<DWORD>(imageSize);
    header.biClrUsed = 0;
    WriteColourTable(lpbmi);
    if (lpvBits == nullptr)
        return pixels.Height();
    const UINT height = static_cast<UINT>(pixels.Height());
    if (start >= height)
        return 0;
    const UINT lines = std::min(cLines, height - start);
    auto* output = static_cast<BYTE*>(lpvBits);
    const auto usedBytes = (static_cast<std::size_t>(pixels.Width()) + 7) / 8;
    const int bitsInLastByte = pixels.Width() % 8;
    for (UINT line = 0; line < lines; ++line) {
        // Scan line 0 of the bitmap read is its bottom row.
        const auto row = static_cast<std::int32_t>(height - 1 - (start + line));
        BYTE* target = output + static_cast<std::size_t>(line) * rowBytes;
        std::memset(target, 0, rowBytes);
        std::memcpy(target, pixels.Row(row), usedBytes);
        // Bits past the last pixel are clear, whatever the bitmap keeps there.
        if (bitsInLastByte != 0)
            target[usedBytes - 1] &= static_cast<BYTE>(0xFFu << (8 - bitsInLastByte));
    }
    return static_cast<int>(lines);
}
