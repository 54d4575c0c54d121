// Pictures from a module's resources: LoadImageA and LoadBitmapA of one-bit bitmaps, which
// become monochrome bitmaps (every surface here draws one bit per pixel, so LR_MONOCHROME and
// LR_DEFAULTCOLOR give the same). Resources are found in the module's resource table (see
// tovex/resources.h).
#include <mutex>

#include "gdi/GdiObjects.h"
#include "gdi/PackedDib.h"
#include "process/ModuleResources.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) try {
    // Icons, cursors, files and the colour-mapping flags come with the window system.
    if (type != IMAGE_BITMAP || (fuLoad & ~LR_MONOCHROME) != 0)
        return FailWith<HANDLE>(ERROR_NOT_SUPPORTED);
    const auto bytes = FindModuleResource(hInst, RT_BITMAP, name);
    if (!bytes)
        return nullptr;
    auto pixels = ReadPackedDib(*bytes);
    if (!pixels)
        return nullptr;
    // Pictures are not stretched: a size asked for must be the picture's own.
    if ((cx != 0 && cx != pixels->Width()) || (cy != 0 && cy != pixels->Height()))
        return FailWith<HANDLE>(ERROR_NOT_SUPPORTED);
    auto bitmap = std::make_shared<BitmapObject>(std::move(*pixels));
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return table.Add(std::move(bitmap));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    return static_cast<HBITMAP>(
        LoadImageA(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}
