// Brushes: CreateSolidBrush and CreateBrushIndirect (solid, hollow and hatched). They are
// objects of the drawing table like bitmaps and fonts, described by GetObjectA and deleted by
// DeleteObject; the system colours' brushes (GetSysColorBrush) are system objects.
#include <memory>
#include <mutex>

#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

HBRUSH AddBrush(UINT style, COLORREF colour, ULONG_PTR hatch) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return static_cast<HBRUSH>(table.Add(std::make_shared<BrushObject>(style, colour, hatch)));
}

}  // namespace

HBRUSH WINAPI CreateSolidBrush(COLORREF color) try {
    // The top byte of a colour is not part of it.
    return AddBrush(BS_SOLID, color & 0x00FFFFFFu, 0);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HBRUSH>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush) try {
    if (plbrush == nullptr)
        return FailWith<HBRUSH>(ERROR_INVALID_PARAMETER);
    switch (plbrush->lbStyle) {
        case BS_SOLID:
            return AddBrush(BS_SOLID, plbrush->lbColor & 0x00FFFFFFu, 0);
        case BS_NULL:
            return AddBrush(BS_NULL, 0, 0);
        case BS_HATCHED:
            if (plbrush->lbHatch > HS_DIAGCROSS)
                return FailWith<HBRUSH>(ERROR_INVALID_PARAMETER);
            return AddBrush(BS_HATCHED, plbrush->lbColor & 0x00FFFFFFu, plbrush->lbHatch);
        default:
            return FailWith<HBRUSH>(ERROR_NOT_SUPPORTED);  // patterns and DIB brushes
    }
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HBRUSH>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

namespace tovex::platform::gdi {

HBRUSH MakeSystemBrush(COLORREF colour) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    auto brush = std::make_shared<BrushObject>(BS_SOLID, colour, 0);
    brush->stock = true;
    return static_cast<HBRUSH>(table.Add(std::move(brush)));
}

}  // namespace tovex::platform::gdi
