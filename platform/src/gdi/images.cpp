// Pictures from a module's resources: LoadImageA and LoadBitmapA of bitmaps (one bit a pixel
// as monochrome bitmaps, the colour depths as 32-bit bitmaps, with the colour table mapped by
// LR_LOADMAP3DCOLORS and LR_LOADTRANSPARENT) and of icons (the best size of an icon group).
// Resources are found in the module's resource table (see tovex/resources.h).
#include <mutex>

#include "gdi/DibReader.h"
#include "gdi/GdiObjects.h"
#include "gdi/ImageResources.h"
#include "process/ModuleResources.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

constexpr UINT kLoadFlagsServed = LR_MONOCHROME | LR_LOADTRANSPARENT | LR_DEFAULTSIZE |
                                  LR_LOADMAP3DCOLORS | LR_CREATEDIBSECTION | LR_SHARED;

// The greys that LR_LOADMAP3DCOLORS gives the 3D colours, as colour-table pixels.
struct ThreeDGrey {
    std::uint32_t pixel;
    int colourIndex;
};
constexpr ThreeDGrey kThreeDGreys[] = {
    {0x808080, COLOR_3DSHADOW},
    {0xC0C0C0, COLOR_3DFACE},
    {0xDFDFDF, COLOR_3DLIGHT},
};

// The colour table with the load flags applied, as Windows applies them to pictures with a
// colour table: the greys become the 3D colours, and the colour of the first pixel in memory
// becomes the window colour (the face colour when both flags are given).
std::vector<std::uint32_t> MappedTable(std::span<const BYTE> bytes, const DibLayout& layout,
                                       UINT flags) {
    std::vector<std::uint32_t> table = DibColourTable(bytes, layout);
    if (layout.bitCount > 8)
        return table;
    if ((flags & LR_LOADMAP3DCOLORS) != 0) {
        for (std::uint32_t& entry : table) {
            for (const ThreeDGrey& grey : kThreeDGreys) {
                if (entry == grey.pixel)
                    entry = ColourSurface::PixelOf(GetSysColor(grey.colourIndex));
            }
        }
    }
    if ((flags & LR_LOADTRANSPARENT) != 0) {
        const std::uint32_t first =
            DibIndexAt(bytes, layout, 0, layout.bottomUp ? layout.rows - 1 : 0);
        const int colourIndex = (flags & LR_LOADMAP3DCOLORS) != 0 ? COLOR_3DFACE : COLOR_WINDOW;
        if (first < table.size())
            table[first] = ColourSurface::PixelOf(GetSysColor(colourIndex));
    }
    return table;
}

HANDLE AddObject(std::shared_ptr<GdiObject> object) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return table.Add(std::move(object));
}

HANDLE LoadBitmapResource(HINSTANCE module, LPCSTR name, int cx, int cy, UINT flags) {
    const auto bytes = FindModuleResource(module, RT_BITMAP, name);
    if (!bytes)
        return nullptr;
    const auto layout = ReadDibLayout(*bytes);
    if (!layout)
        return nullptr;
    // Pictures are not stretched: a size asked for must be the picture's own.
    if ((cx != 0 && cx != layout->width) || (cy != 0 && cy != layout->rows))
        return FailWith<HANDLE>(ERROR_NOT_SUPPORTED);
    const std::vector<std::uint32_t> table = MappedTable(*bytes, *layout, flags);
    if (layout->bitCount == 1 || (flags & LR_MONOCHROME) != 0) {
        auto pixels = MonoBitmap::Create(layout->width, layout->rows);
        if (!pixels)
            return FailWith<HANDLE>(ERROR_NOT_ENOUGH_MEMORY);
        for (std::int32_t y = 0; y < layout->rows; ++y) {
            for (std::int32_t x = 0; x < layout->width; ++x) {
                const std::uint32_t pixel = DibPixelAt(*bytes, *layout, table, x, y);
                // The nearer of black and white.
                const unsigned sum = (pixel & 0xFF) + (pixel >> 8 & 0xFF) + (pixel >> 16 & 0xFF);
                pixels->SetWhite(x, y, sum > 3 * 255 / 2);
            }
        }
        return AddObject(std::make_shared<BitmapObject>(std::move(*pixels)));
    }
    // A DIB section keeps the rows the way the resource has them; a compatible bitmap top first.
    const bool bottomUp = (flags & LR_CREATEDIBSECTION) != 0 && layout->bottomUp;
    auto colour = ColourSurface::Create(layout->width, layout->rows, 0, bottomUp);
    auto standIn = MonoBitmap::Create(1, 1);
    if (!colour || !standIn)
        return FailWith<HANDLE>(ERROR_NOT_ENOUGH_MEMORY);
    const std::uint32_t keep = layout->bitCount == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu;
    for (std::int32_t y = 0; y < layout->rows; ++y) {
        for (std::int32_t x = 0; x < layout->width; ++x)
            colour->Set(x, y, DibPixelAt(*bytes, *layout, table, x, y) & keep);
    }
    return AddObject(std::make_shared<BitmapObject>(std::move(*standIn), std::move(colour),
                                                    (flags & LR_CREATEDIBSECTION) != 0));
}

}  // namespace

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) try {
    // Files and cursor resources are not read here.
    if ((fuLoad & ~kLoadFlagsServed) != 0 || cx < 0 || cy < 0)
        return FailWith<HANDLE>(ERROR_NOT_SUPPORTED);
    if (type == IMAGE_BITMAP)
        return LoadBitmapResource(hInst, name, cx, cy, fuLoad);
    if (type == IMAGE_ICON)
        return LoadIconResource(hInst, name, cx, cy, fuLoad);
    return FailWith<HANDLE>(ERROR_NOT_SUPPORTED);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    return static_cast<HBITMAP>(
        LoadImageA(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}
