// Bitmaps made from bits and device-independent bitmaps read and written: CreateBitmap,
// CreateBitmapIndirect, GetBitmapBits, CreateDIBitmap, GetDIBits, SetDIBits and
// SetDIBitsToDevice.
//
// A bitmap is monochrome (one bit a pixel, a set bit white) or colour (32 bits, or a DIB
// section's own depth). Device-independent bitmaps go in and out in 1, 4, 8, 24 or 32 bits,
// rows padded to 4 bytes, bottom-up or (a negative height) top-down: colours going into an
// indexed format become the nearest colour of its table, colours going into a monochrome
// bitmap the nearer of black and white. Every size is checked against the drawing ceiling
// (256 MiB) before anything is read, written or allocated.
#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/CheckedArithmetic.h"
#include "gdi/DibReader.h"
#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

constexpr std::uint32_t kWhitePixel = 0x00FFFFFFu;

bool NearerWhite(std::uint32_t pixel) {
    const unsigned sum = (pixel & 0xFFu) + ((pixel >> 8) & 0xFFu) + ((pixel >> 16) & 0xFFu);
    return sum > 3 * 255 / 2;
}

// A bitmap's pixels with the lock that guards them held.
class LockedPixels {
public:
    explicit LockedPixels(std::shared_ptr<BitmapObject> bitmap)
        : bitmap_(std::move(bitmap)),
          lock_(bitmap_->colour ? bitmap_->colour->lock : bitmap_->pixelLock) {}

    LONG Width() const {
        return bitmap_->colour ? bitmap_->colour->Width() : bitmap_->pixels.Width();
    }
    LONG Height() const {
        return bitmap_->colour ? bitmap_->colour->Height() : bitmap_->pixels.Height();
    }
    WORD BitCount() const { return bitmap_->colour ? bitmap_->colour->BitCount() : WORD{1}; }
    // A DIB section's own colour table, else Windows' table for that depth.
    std::vector<std::uint32_t> TableFor(WORD bitCount) const {
        if (bitmap_->colour && bitmap_->colour->BitCount() == bitCount)
            return bitmap_->colour->Table();
        return DefaultDibTable(bitCount);
    }
    // `y` from the top.
    std::uint32_t At(LONG x, LONG y) const {
        if (bitmap_->colour)
            return bitmap_->colour->At(x, y);
        return bitmap_->pixels.IsWhite(x, y) ? kWhitePixel : 0;
    }
    void Set(LONG x, LONG y, std::uint32_t pixel) {
        if (bitmap_->colour)
            bitmap_->colour->Set(x, y, pixel);
        else
            bitmap_->pixels.SetWhite(x, y, NearerWhite(pixel));
    }

private:
    std::shared_ptr<BitmapObject> bitmap_;
    std::lock_guard<std::mutex> lock_;
};

std::shared_ptr<BitmapObject> FindBitmap(HBITMAP handle) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    auto bitmap = table.Find<BitmapObject>(handle, gdi::ObjectKind::Bitmap);
    if (!bitmap)
        return FailWith<std::shared_ptr<BitmapObject>>(ERROR_INVALID_HANDLE);
    return bitmap;
}

HBITMAP AddBitmap(std::shared_ptr<BitmapObject> bitmap) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return static_cast<HBITMAP>(table.Add(std::move(bitmap)));
}

// The depth a device-dependent bitmap's bits are read in: bit counts between Windows' depths
// round up to the next one.
std::optional<WORD> BitsDepth(UINT bitCount) {
    for (const WORD depth : {1, 4, 8, 16, 24, 32}) {
        if (bitCount <= depth)
            return depth;
    }
    return std::nullopt;
}

// A pixel of a device-dependent bitmap's row (16-bit words of `depth`-bit pixels, 5-5-5 for
// 16 bits, the default tables for the indexed depths).
std::uint32_t BitsPixel(const BYTE* row, WORD depth, std::int32_t x,
                        const std::vector<std::uint32_t>& table) {
    const auto column = static_cast<std::size_t>(x);
    switch (depth) {
        case 4:
            return table[(row[column / 2] >> (column % 2 == 0 ? 4 : 0)) & 0x0Fu];
        case 8:
            return table[row[column]];
        case 16: {
            const unsigned value = row[column * 2] | row[column * 2 + 1] << 8;
            const auto channel = [](unsigned five) { return (five << 3) | (five >> 2); };
            return channel((value >> 10) & 0x1Fu) << 16 | channel((value >> 5) & 0x1Fu) << 8 |
                   channel(value & 0x1Fu);
        }
        default: {
            const BYTE* at = row + column * (depth / 8u);
            return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
                   static_cast<std::uint32_t>(at[2]) << 16;
        }
    }
}

}  // namespace

HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                            const VOID* lpBits) try {
    if (nWidth < 0 || nHeight < 0 || nPlanes != 1)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER);
    const auto depth = BitsDepth(nBitCount);
    if (!depth)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER);
    // As on Windows, an empty size gives a 1 x 1 monochrome bitmap.
    if (nWidth == 0 || nHeight == 0) {
        return CreateBitmap(1, 1, 1, 1, nullptr);
    }
    // Rows of the caller's bits: whole 16-bit words, top row first.
    const auto rowBits = tovex::base::TryMultiply<std::size_t>(nWidth, *depth);
    if (!rowBits || *rowBits / 8 > ColourSurface::kMaxBytes)
        return FailWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
    const std::size_t rowBytes = (*rowBits + 15) / 16 * 2;
    const auto allBytes = tovex::base::TryMultiply<std::size_t>(rowBytes, nHeight);
    if (!allBytes || *allBytes > ColourSurface::kMaxBytes)
        return FailWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
    const auto* bits = static_cast<const BYTE*>(lpBits);
    if (*depth == 1) {
        auto pixels = MonoBitmap::Create(nWidth, nHeight);
        if (!pixels)
            return FailWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
        for (std::int32_t y = 0; bits != nullptr && y < nHeight; ++y) {
            const BYTE* row = bits + static_cast<std::size_t>(y) * rowBytes;
            for (std::int32_t x = 0; x < nWidth; ++x)
                pixels->SetWhite(x, y, ((row[x / 8] >> (7 - x % 8)) & 1) != 0);
        }
        return AddBitmap(std::make_shared<BitmapObject>(std::move(*pixels)));
    }
    // Every other depth is kept in 32 bits; new bitmaps are black.
    auto colour = ColourSurface::Create(nWidth, nHeight, 0);
    auto standIn = MonoBitmap::Create(1, 1);
    if (!colour || !standIn)
        return FailWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
    if (bits != nullptr) {
        const auto table = DefaultDibTable(*depth);
        for (std::int32_t y = 0; y < nHeight; ++y) {
            const BYTE* row = bits + static_cast<std::size_t>(y) * rowBytes;
            for (std::int32_t x = 0; x < nWidth; ++x)
                colour->Set(x, y, BitsPixel(row, *depth, x, table));
        }
    }
    return AddBitmap(std::make_shared<BitmapObject>(std::move(*standIn), std::move(colour)));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HBITMAP>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm) {
    if (pbm == nullptr)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER);
    // bmWidthBytes is not read: rows are whole 16-bit words, as Windows reads them.
    return CreateBitmap(pbm->bmWidth, pbm->bmHeight, pbm->bmPlanes, pbm->bmBitsPixel, pbm->bmBits);
}

LONG WINAPI GetBitmapBits(HBITMAP hbm, LONG cb, LPVOID lpvBits) try {
    auto bitmap = FindBitmap(hbm);
    if (!bitmap)
        return 0;
    // The bits as CreateBitmap takes them: rows top first, each whole 16-bit words, in the
    // bitmap's own depth (a set bit white; 32-bit pixels blue, green, red and a zero byte).
    LockedPixels pixels(std::move(bitmap));
    const WORD depth = pixels.BitCount();
    if (depth != 1 && depth != 32)
        return FailWith<LONG>(ERROR_NOT_SUPPORTED);
    const LONG width = pixels.Width();
    const LONG height = pixels.Height();
    const auto rowBits = tovex::base::TryMultiply<std::size_t>(width, depth);
    const std::size_t rowBytes = rowBits ? (*rowBits + 15) / 16 * 2 : 0;
    const auto allBytes = tovex::base::TryMultiply<std::size_t>(rowBytes, height);
    if (!rowBits || !allBytes || *allBytes > static_cast<std::size_t>(LONG_MAX))
        return FailWith<LONG>(ERROR_NOT_ENOUGH_MEMORY);
    if (lpvBits == nullptr)
        return static_cast<LONG>(*allBytes);
    // A negative count would be "all of it" into a buffer of unknown size: refused.
    if (cb < 0)
        return FailWith<LONG>(ERROR_INVALID_PARAMETER);
    const std::size_t count = std::min(static_cast<std::size_t>(cb), *allBytes);
    auto* out = static_cast<BYTE*>(lpvBits);
    std::vector<BYTE> row(rowBytes);
    for (LONG y = 0; static_cast<std::size_t>(y) * rowBytes < count; ++y) {
        std::fill(row.begin(), row.end(), BYTE{0});
        for (LONG x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels.At(x, y);
            if (depth == 1) {
                if (pixel == kWhitePixel)
                    row[static_cast<std::size_t>(x) / 8] |= static_cast<BYTE>(0x80u >> (x % 8));
                continue;
            }
            BYTE* at = row.data() + static_cast<std::size_t>(x) * 4;
            at[0] = static_cast<BYTE>(pixel);
            at[1] = static_cast<BYTE>(pixel >> 8);
            at[2] = static_cast<BYTE>(pixel >> 16);
        }
        const std::size_t offset = static_cast<std::size_t>(y) * rowBytes;
        std::memcpy(out + offset, row.data(), std::min(rowBytes, count - offset));
    }
    return static_cast<LONG>(count);
}
TOVEX_FAILS_AT_BOUNDARY(LONG{0}, ERROR_NOT_ENOUGH_MEMORY)

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage) try {
    {
        GdiTable& table = GdiTable::Instance();
        std::lock_guard lock(table.Lock());
        if (!table.Find<SurfaceObject>(hdc, gdi::ObjectKind::Surface))
            return FailWith<int>(ERROR_INVALID_HANDLE);
    }
    auto bitmap = FindBitmap(hbm);
    if (!bitmap)
        return 0;
    if (lpbmi == nullptr || lpbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        usage != DIB_RGB_COLORS)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    BITMAPINFOHEADER& header = lpbmi->bmiHeader;
    LockedPixels pixels(std::move(bitmap));
    const LONG width = pixels.Width();
    const LONG height = pixels.Height();
    if (lpvBits == nullptr && header.biBitCount == 0) {
        // The header query: the bitmap's own format, without colours.
        const WORD own = pixels.BitCount();
        const std::size_t rowBytes = (static_cast<std::size_t>(width) * own + 31) / 32 * 4;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = own;
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(rowBytes * static_cast<std::size_t>(height));
        header.biXPelsPerMeter = header.biYPelsPerMeter = 0;
        header.biClrUsed = header.biClrImportant = 0;
        return height > 0 ? height : 1;
    }
    // Reading is at the bitmap's size, in a depth the DIBs have; the table is written first.
    const auto dib = ReadCallerDib(lpbmi, lpvBits != nullptr ? cLines : 0);
    if (!dib || dib->width != width || dib->height != height)
        return FailWith<int>(GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? ERROR_NOT_ENOUGH_MEMORY
                                                                       : ERROR_INVALID_PARAMETER);
    header.biSizeImage = static_cast<DWORD>(dib->rowBytes * static_cast<std::size_t>(height));
    header.biClrUsed = 0;
    const auto table = pixels.TableFor(dib->bitCount);
    for (std::size_t index = 0; index < table.size(); ++index) {
        // The table lies beyond the declared one-entry array: written as bytes.
        const RGBQUAD entry{static_cast<BYTE>(table[index]), static_cast<BYTE>(table[index] >> 8),
                            static_cast<BYTE>(table[index] >> 16), 0};
        std::memcpy(reinterpret_cast<BYTE*>(lpbmi) + header.biSize + index * sizeof entry, &entry,
                    sizeof entry);
    }
    if (lpvBits == nullptr)
        return height;
    const auto rows = static_cast<UINT>(height);
    if (start >= rows)
        return 0;
    const UINT lines = std::min(cLines, rows - start);
    auto* output = static_cast<BYTE*>(lpvBits);
    std::uint32_t lastPixel = 0;
    std::uint32_t lastStored = table.empty() ? 0 : ColourSurface::NearestIndex(table, 0);
    for (UINT line = 0; line < lines; ++line) {
        // Line 0 of the lines read is scan line `start`: from the bottom for a bottom-up DIB.
        const UINT scan = start + line;
        const auto y = static_cast<LONG>(dib->bottomUp ? rows - 1 - scan : scan);
        BYTE* row = output + static_cast<std::size_t>(line) * dib->rowBytes;
        std::memset(row, 0, dib->rowBytes);
        for (LONG x = 0; x < width; ++x) {
            const std::uint32_t pixel = pixels.At(x, y);
            if (!table.empty() && pixel != lastPixel) {
                lastPixel = pixel;
                lastStored = ColourSurface::NearestIndex(table, pixel);
            }
            StoreDibPixel(row, dib->bitCount, x, table.empty() ? pixel : lastStored);
        }
    }
    return static_cast<int>(lines);
}
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)

int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                     const BITMAPINFO* lpbmi, UINT ColorUse) try {
    if (hdc != nullptr) {
        GdiTable& table = GdiTable::Instance();
        std::lock_guard lock(table.Lock());
        if (!table.Find<SurfaceObject>(hdc, gdi::ObjectKind::Surface))
            return FailWith<int>(ERROR_INVALID_HANDLE);
    }
    auto bitmap = FindBitmap(hbm);
    if (!bitmap)
        return 0;
    if (lpBits == nullptr || ColorUse != DIB_RGB_COLORS)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    const auto dib = ReadCallerDib(lpbmi, cLines);
    if (!dib)
        return 0;
    const auto rows = static_cast<UINT>(dib->height);
    if (start >= rows)
        return 0;
    const UINT lines = std::min(cLines, rows - start);
    const auto* input = static_cast<const BYTE*>(lpBits);
    LockedPixels pixels(std::move(bitmap));
    // The DIB's top-left pixel lands on the bitmap's; what falls outside is left out.
    const LONG columns = std::min<LONG>(dib->width, pixels.Width());
    for (UINT line = 0; line < lines; ++line) {
        const UINT scan = start + line;
        const auto y = static_cast<LONG>(dib->bottomUp ? rows - 1 - scan : scan);
        if (y >= pixels.Height())
            continue;
        const BYTE* row = input + static_cast<std::size_t>(line) * dib->rowBytes;
        for (LONG x = 0; x < columns; ++x)
            pixels.Set(x, y, CallerDibPixel(*dib, row, x));
    }
    return static_cast<int>(lines);
}
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)

int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc,
                             UINT StartScan, UINT cLines, const VOID* lpvBits,
                             const BITMAPINFO* lpbmi, UINT ColorUse) try {
    const auto target = ColourTargetOf(hdc);
    std::shared_ptr<BitmapObject> monochrome;
    if (!target) {
        if (GetLastError() != ERROR_NOT_SUPPORTED)
            return 0;
        SetLastError(ERROR_SUCCESS);
        const auto state = StateOfSurface(hdc);
        if (!state)
            return 0;
        monochrome = state->bitmap;
    }
    if (lpvBits == nullptr || ColorUse != DIB_RGB_COLORS)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    const auto dib = ReadCallerDib(lpbmi, cLines);
    if (!dib)
        return 0;
    const auto rows = static_cast<std::int64_t>(dib->height);
    if (StartScan >= rows)
        return 0;
    const std::int64_t lines = std::min<std::int64_t>(cLines, rows - StartScan);
    const auto* input = static_cast<const BYTE*>(lpvBits);
    // The source rectangle: (xSrc, ySrc) is its lower-left corner counted from the bottom row
    // of a bottom-up DIB, its upper-left corner counted from the top of a top-down one. Only
    // the scan lines the caller gave (StartScan on, from the bottom or the top) are drawn.
    const std::int64_t width = std::min<std::int64_t>(w, dib->width);
    const std::int64_t height = std::min<std::int64_t>(h, rows);
    const auto sourceRow = [&](std::int64_t row) -> std::optional<std::int64_t> {
        const std::int64_t scan =
            dib->bottomUp ? std::int64_t{ySrc} + (height - 1 - row) : std::int64_t{ySrc} + row;
        if (scan < StartScan || scan >= StartScan + lines)
            return std::nullopt;
        return scan - StartScan;
    };
    if (monochrome) {
        std::lock_guard lock(monochrome->pixelLock);
        MonoBitmap& bits = monochrome->pixels;
        for (std::int64_t row = 0; row < height; ++row) {
            const auto line = sourceRow(row);
            const std::int64_t y = std::int64_t{yDest} + row;
            if (!line || y < 0 || y >= bits.Height())
                continue;
            const BYTE* source = input + static_cast<std::size_t>(*line) * dib->rowBytes;
            for (std::int64_t column = 0; column < width; ++column) {
                const std::int64_t sx = std::int64_t{xSrc} + column;
                const std::int64_t x = std::int64_t{xDest} + column;
                if (sx < 0 || sx >= dib->width || x < 0 || x >= bits.Width())
                    continue;
                bits.SetWhite(
                    static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                    NearerWhite(CallerDibPixel(*dib, source, static_cast<std::int32_t>(sx))));
            }
        }
        return static_cast<int>(lines);
    }
    std::lock_guard lock(target->surface->lock);
    ColourSurface& surface = *target->surface;
    for (std::int64_t row = 0; row < height; ++row) {
        const auto line = sourceRow(row);
        const std::int64_t y = std::int64_t{yDest} + row + target->origin.y;
        if (!line || y < 0 || y >= surface.Height())
            continue;
        const BYTE* source = input + static_cast<std::size_t>(*line) * dib->rowBytes;
        for (std::int64_t column = 0; column < width; ++column) {
            const std::int64_t sx = std::int64_t{xSrc} + column;
            const std::int64_t x = std::int64_t{xDest} + column + target->origin.x;
            if (sx < 0 || sx >= dib->width || x < 0 || x >= surface.Width())
                continue;
            const auto px = static_cast<LONG>(x);
            const auto py = static_cast<LONG>(y);
            const bool inside =
                std::any_of(target->clip.begin(), target->clip.end(), [&](const RECT& r) {
                    return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
                });
            if (inside)
                surface.Set(px, py, CallerDibPixel(*dib, source, static_cast<std::int32_t>(sx)));
        }
    }
    return static_cast<int>(lines);
}
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)

HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit,
                              const VOID* pjBits, const BITMAPINFO* pbmi, UINT iUsage) try {
    if (pbmih == nullptr)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER);
    // A bitmap compatible with the DC (monochrome for none, as Windows makes it), at the
    // header's size.
    bool colour = false;
    if (hdc != nullptr) {
        const auto inColour = DrawsInColour(hdc);
        if (!inColour)
            return nullptr;
        colour = *inColour;
    }
    if (pbmih->biSize < sizeof(BITMAPINFOHEADER) || pbmih->biWidth < 0 ||
        pbmih->biHeight == std::numeric_limits<LONG>::min())
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER);
    const LONG height = pbmih->biHeight < 0 ? -pbmih->biHeight : pbmih->biHeight;
    const HBITMAP bitmap = CreateBitmap(pbmih->biWidth, height, 1, colour ? 32 : 1, nullptr);
    if (bitmap == nullptr || (flInit & CBM_INIT) == 0)
        return bitmap;
    // Filled from the bits; a refusal leaves nothing behind.
    if (SetDIBits(hdc, bitmap, 0, static_cast<UINT>(height), pjBits, pbmi, iUsage) == 0) {
        const DWORD error = GetLastError();
        DeleteObject(bitmap);
        return FailWith<HBITMAP>(error != ERROR_SUCCESS ? error : ERROR_INVALID_PARAMETER);
    }
    return bitmap;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HBITMAP>(nullptr), ERROR_NOT_ENOUGH_MEMORY)
