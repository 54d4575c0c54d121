// DIB sections: bitmaps of 1, 4, 8, 24 or 32 bits whose pixels the caller reaches through a
// pointer, rows bottom-up or (with a negative height) top-down, padded to 4 bytes; the indexed
// depths with the colour table the caller gave. Colour drawing draws on them once selected into
// a memory DC, each colour going in as the nearest one of the table.
#include <cstdlib>
#include <memory>
#include <mutex>

#include "gdi/DibReader.h"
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
    const auto dib = ReadCallerDib(pbmi, 0);
    if (!dib)
        return nullptr;
    auto pixels =
        ColourSurface::CreateDib(dib->width, dib->height, dib->bitCount, dib->bottomUp, dib->table);
    auto standIn = MonoBitmap::Create(1, 1);
    if (!pixels || !standIn)
        return FailWith<HBITMAP>(ERROR_NOT_ENOUGH_MEMORY);
    void* bits = pixels->Bits();
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto handle = static_cast<HBITMAP>(
        table.Add(std::make_shared<BitmapObject>(std::move(*standIn), std::move(pixels), true)));
    if (ppvBits != nullptr)
        *ppvBits = bits;
    return handle;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HBITMAP>(nullptr), ERROR_NOT_ENOUGH_MEMORY)
