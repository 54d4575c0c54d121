// Drawing in colour on windows' surfaces: FillRect (a brush, or a system colour index plus
// one), SetPixel and GetPixel. Each call draws only inside the DC's clip rectangles.
#include <algorithm>

#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

// The largest value Windows reads as a system colour index plus one instead of a brush.
constexpr UINT_PTR kLastColourBrush = COLOR_MENUBAR + 1;

RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// A rectangle in the DC's coordinates, on the surface; saturated rather than wrapped.
RECT OnSurface(const RECT& rect, POINT origin) {
    const auto add = [](LONG value, LONG offset) {
        const std::int64_t sum = std::int64_t{value} + offset;
        return static_cast<LONG>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    };
    return RECT{add(rect.left, origin.x), add(rect.top, origin.y), add(rect.right, origin.x),
                add(rect.bottom, origin.y)};
}

bool IsInside(const std::vector<RECT>& clip, LONG x, LONG y) {
    return std::any_of(clip.begin(), clip.end(), [&](const RECT& rect) {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    });
}

}  // namespace

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    if (lprc == nullptr)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    COLORREF colour = 0;
    const auto value = reinterpret_cast<UINT_PTR>(hbr);
    if (value != 0 && value <= kLastColourBrush) {
        colour = GetSysColor(static_cast<int>(value - 1));
    } else {
        GdiTable& table = GdiTable::Instance();
        std::lock_guard lock(table.Lock());
        const auto brush = table.Find<BrushObject>(hbr, ObjectKind::Brush);
        if (!brush)
            return FailWith<int>(ERROR_INVALID_HANDLE);
        if (brush->style == BS_NULL)
            return TRUE;
        // A hatched brush is drawn as its colour until hatches are drawn.
        colour = brush->colour;
    }
    const auto target = ColourTargetOf(hDC);
    if (!target)
        return FALSE;
    const RECT area = OnSurface(*lprc, target->origin);
    std::lock_guard lock(target->surface->lock);
    for (const RECT& clip : target->clip)
        target->surface->Fill(Intersect(area, clip), ColourSurface::PixelOf(colour));
    return TRUE;
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    const auto target = ColourTargetOf(hdc);
    if (!target)
        return CLR_INVALID;
    const RECT at = OnSurface(RECT{x, y, x + 1, y + 1}, target->origin);
    std::lock_guard lock(target->surface->lock);
    if (!IsInside(target->clip, at.left, at.top))
        return CLR_INVALID;
    target->surface->Set(at.left, at.top, ColourSurface::PixelOf(color));
    return color & 0x00FFFFFFu;
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    const auto target = ColourTargetOf(hdc);
    if (!target)
        return CLR_INVALID;
    const RECT at = OnSurface(RECT{x, y, x + 1, y + 1}, target->origin);
    std::lock_guard lock(target->surface->lock);
    if (!IsInside(target->clip, at.left, at.top))
        return CLR_INVALID;
    return ColourSurface::ColourOf(target->surface->At(at.left, at.top));
}
