// Compatible bitmaps, PatBlt and BitBlt: CreateCompatibleBitmap makes a 32-bit colour bitmap
// for a DC that draws in colour (a window's, or a memory DC holding a colour bitmap) and a
// monochrome one otherwise, as Windows does for a fresh memory DC. The one-bit PatBlt and
// BitBlt draw here; the colour ones in colourdrawing.cpp.
#include <algorithm>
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

}  // namespace

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) try {
    const auto colour = DrawsInColour(hdc);
    if (!colour)
        return nullptr;
    if (cx < 0 || cy < 0)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER);
    // As on Windows, an empty size gives a 1 x 1 monochrome bitmap.
    if (cx == 0 || cy == 0)
        return CreateBitmap(1, 1, 1, 1, nullptr);
    if (*colour)
        return CreateBitmap(cx, cy, 1, 32, nullptr);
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
