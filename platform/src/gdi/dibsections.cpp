// DIB sections: 32-bit bitmaps whose pixels the caller reaches through a pointer, rows
// bottom-up or (with a negative height) top-down, each pixel blue, green, red and a byte
// unused. Colour drawing draws on them once selected into a memory DC.
#include <cstdlib>
#include <memory>
#include <mutex>

#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

HBITMAP WINAPI CreateDIBSection(HDC /*hdc*/, const BITMAPINFO* pbmi, UINT usage, VOID** ppvBits,
                                HANDLE hSection, DWORD /*offset*/) try {
    if (ppvBits != nullptr)
        *ppvBits = nullptr;
    if (pbmi == nullptr || usage != DIB_RGB_COLORS || hSection != nullptr)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
        header.biCompression != BI_RGB || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN)
        return FailWith<HBITMAP>(ERROR_INVALID_PARAMETER);
    if (header.biBitCount != 32)
        return FailWith<HBITMAP>(ERROR_NOT_SUPPORTED);  // the other depths come later
    const bool bottomUp = header.biHeight > 0;
    const LONG height = bottomUp ? header.biHeight : -header.biHeight;
    auto pixels = ColourSurface::Create(header.biWidth, height, 0, bottomUp);
    auto standIn = MonoBitmap::Create(1, 1);
    if (!pixels || !standIn)
        return FailWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
    void* bits = pixels->Bits();
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto handle = static_cast<HBITMAP>(
        table.Add(std::make_shared<BitmapObject>(std::move(*standIn), std::move(pixels))));
    if (ppvBits != nullptr)
        *ppvBits = bits;
    return handle;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HBITMAP>(nullptr), ERROR_NOT_ENOUGH_MEMORY)
