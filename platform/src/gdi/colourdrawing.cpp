// Drawing in colour on windows' surfaces and 32-bit bitmaps: FillRect, FrameRect and
// DrawFocusRect (a brush, or a system colour index plus one), pixels, pens and the mixes of
// SetROP2, lines without their last pixel, rectangles without their right and bottom edges,
// ellipses close to Windows' shape, PatBlt with brushes, and the DC's colours and modes. Each
// call draws only inside the DC's clip rectangles.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

// The largest value Windows reads as a system colour index plus one instead of a brush.
constexpr UINT_PTR kLastColourBrush = COLOR_MENUBAR + 1;

// Rectangles that do not meet give an inverted one, not a zero one: columns [0, 10) and [20, 30)
// give left 20 and right 10. FillRect passes such a result straight to ColourSurface::Fill, so
// Fill has to treat right <= left as nothing to draw.
RECT Overlap(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// A rectangle in the DC's coordinates, on the surface; saturated rather than wrapped.
RECT OnSurface(const RECT& rect, POINT origin) {
    // The sum is taken in 64 bits because a LONG overflow would be undefined. A right edge of
    // 2147483647 with an origin of 5 stays 2147483647, so a caller's "as far as it goes" rectangle
    // keeps its meaning instead of turning negative.
    const auto add = [](LONG value, LONG offset) {
        const std::int64_t sum = std::int64_t{value} + offset;
        return static_cast<LONG>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    };
    return RECT{add(rect.left, origin.x), add(rect.top, origin.y), add(rect.right, origin.x),
                add(rect.bottom, origin.y)};
}

// The right and bottom edges are outside, so clip rectangles that share an edge do not both claim
// its pixels. An empty clip list contains no point, which makes a fully covered DC draw nothing.
bool IsInside(const std::vector<RECT>& clip, LONG x, LONG y) {
    return std::any_of(clip.begin(), clip.end(), [&](const RECT& rect) {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    });
}

// Fills a rectangle with a hatched brush; defined with the drawing below.
bool FillHatched(ColourTarget target, const RECT& rect, COLORREF colour, int hatch);

}  // namespace

// Finds the colour and hatch of the brush first, then the DC's target, and then fills. The table's
// lock lives inside the else block, so it is already released when the target is looked up and the
// surface is locked.
int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) try {
    if (lprc == nullptr)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    COLORREF colour = 0;
    // The HS_ styles start at 0, so a negative number is what marks a plain fill here and in
    // ColourTarget::brushHatch.
    int hatch = -1;
    const auto value = reinterpret_cast<UINT_PTR>(hbr);
    // The index is passed plus one because index 0 would look like a null handle. COLOR_WINDOW is
    // 5, so a value of 6 means the window colour; a null handle goes on to the table lookup.
    if (value != 0 && value <= kLastColourBrush) {
        colour = GetSysColor(static_cast<int>(value - 1));
    } else {
        GdiTable& table = GdiTable::Instance();
        std::lock_guard lock(table.Lock());
        const auto brush = table.Find<BrushObject>(hbr, gdi::ObjectKind::Brush);
        if (!brush)
            return FailWith<int>(ERROR_INVALID_HANDLE);
        // A hollow brush has nothing to paint, so the call succeeds here without looking at the
        // DC.
        if (brush->style == BS_NULL)
            return TRUE;
        colour = brush->colour;
        if (brush->style == BS_HATCHED)
            hatch = static_cast<int>(brush->hatch);
    }
    const auto target = ColourTargetOf(hDC);
    if (!target)
        return FALSE;
    // FillHatched makes a Painter, which takes the surface's lock itself. This call therefore has
    // to stay above the lock_guard below: taking the same std::mutex twice in one thread is
    // undefined and usually hangs.
    if (hatch >= 0)
        return FillHatched(*target, *lprc, colour, hatch) ? TRUE : FALSE;
    const RECT area = OnSurface(*lprc, target->origin);
    std::lock_guard lock(target->surface->lock);
    // One solid fill for each clip rectangle, cut to the area, rather than a clip test for each
    // pixel as Painter::Fill does.
    for (const RECT& clip : target->clip)
        target->surface->Fill(Overlap(area, clip), ColourSurface::PixelOf(colour));
    return TRUE;
}
// The function's body is a try block, so the macro has to supply the handler that follows it. It
// is given the function's failure result and an error code; here the result is 0, the same as
// FALSE above.
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)

// A pixel of a one-bit surface: white or black.
static std::optional<COLORREF> MonoPixel(HDC hdc, int x, int y, const COLORREF* set) {
    // Serves both SetPixel and GetPixel: `set` is null for a read. Nothing comes back for an
    // unknown DC or a point outside the bitmap, which both callers turn into CLR_INVALID.
    const auto state = StateOfSurface(hdc);
    if (!state)
        return std::nullopt;
    std::lock_guard lock(state->bitmap->pixelLock);
    MonoBitmap& bits = state->bitmap->pixels;
    // The bounds are tested under the bitmap's lock and before any access, since a one-bit surface
    // has no clip list here to keep the point inside.
    if (x < 0 || y < 0 || x >= bits.Width() || y >= bits.Height())
        return std::nullopt;
    if (set != nullptr) {
        // The nearer of black and white.
        const int sum = GetRValue(*set) + GetGValue(*set) + GetBValue(*set);
        // The limit is 765 / 2 = 382 in whole numbers. A grey of 128 sums to 384 and becomes
        // white; a grey of 127 sums to 381 and becomes black.
        bits.SetWhite(x, y, sum > 3 * 255 / 2);
    }
    // Read back after the write, so SetPixel on a one-bit bitmap returns the black or white really
    // stored, not the colour asked for.
    return bits.IsWhite(x, y) ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) try {
    const auto target = ColourTargetOf(hdc);
    // ERROR_NOT_SUPPORTED is how ColourTargetOf's failure is recognised as a one-bit surface. The
    // last error has to be read before another call can change it, and it is cleared because
    // falling back to MonoPixel is not a failure.
    if (!target && GetLastError() == ERROR_NOT_SUPPORTED) {
        SetLastError(ERROR_SUCCESS);
        return MonoPixel(hdc, x, y, &color).value_or(CLR_INVALID);
    }
    if (!target)
        return CLR_INVALID;
    const RECT at = OnSurface(RECT{x, y, x + 1, y + 1}, target->origin);
    std::lock_guard lock(target->surface->lock);
    // A point outside the clip is reported as CLR_INVALID although the DC itself is valid. The
    // test comes before Set, so the surface is not touched there.
    if (!IsInside(target->clip, at.left, at.top))
        return CLR_INVALID;
    target->surface->Set(at.left, at.top, ColourSurface::PixelOf(color));
    // The colour is returned as asked for, less its top byte, so a successful result cannot equal
    // CLR_INVALID, which has all 32 bits set.
    return color & 0x00FFFFFFu;
}
TOVEX_FAILS_AT_BOUNDARY(CLR_INVALID, ERROR_NOT_ENOUGH_MEMORY)

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) try {
    const auto target = ColourTargetOf(hdc);
    // The same fallback as in SetPixel; the null pointer makes MonoPixel read without writing.
    if (!target && GetLastError() == ERROR_NOT_SUPPORTED) {
        SetLastError(ERROR_SUCCESS);
        return MonoPixel(hdc, x, y, nullptr).value_or(CLR_INVALID);
    }
    if (!target)
        return CLR_INVALID;
    const RECT at = OnSurface(RECT{x, y, x + 1, y + 1}, target->origin);
    std::lock_guard lock(target->surface->lock);
    if (!IsInside(target->clip, at.left, at.top))
        return CLR_INVALID;
    return ColourSurface::ColourOf(target->surface->At(at.left, at.top));
}
TOVEX_FAILS_AT_BOUNDARY(CLR_INVALID, ERROR_NOT_ENOUGH_MEMORY)

// --- The state of a DC for colour drawing. ---

namespace {

// Changes one field of a live surface under the table's lock; the previous value, or
// `failure` with ERROR_INVALID_HANDLE.
template <class Value, class Field>
Value Exchange(HDC hdc, Field field, Value value, Value failure) {
    // `field` is a pointer to a member of SurfaceObject, so one body serves the mix, the colours
    // and the background mode. Value is deduced from both `value` and `failure`, which must
    // therefore have the same type. Reading and writing under one lock makes the exchange a single
    // step for other threads that use the table's lock.
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto surface = table.Find<SurfaceObject>(hdc, gdi::ObjectKind::Surface);
    if (!surface)
        return FailWith<Value>(ERROR_INVALID_HANDLE, failure);
    // The raw pointer is fetched because standard smart pointers have no ->* operator.
    Value previous = surface.get()->*field;
    surface.get()->*field = value;
    return previous;
}

// Whether the pattern of a hatched brush (HS_ style) has a line at a surface pixel: rows of
// 8 pixels, the high bit at the left, as Windows' hatches are drawn.
bool HatchAt(int hatch, std::int64_t x, std::int64_t y) {
    static constexpr std::uint8_t kHatches[6][8] = {
        {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
        {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
        {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
        {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
        {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
    };
    // A number outside the table counts as a line everywhere, so the brush draws solid and the
    // table is not read out of bounds.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return true;
    // Masking with 7 rather than taking a remainder keeps the pattern unbroken across zero: -1 & 7
    // is 7, the row just before row 0, while -1 % 8 would be -1 and index outside the table.
    const std::uint8_t row = kHatches[hatch][static_cast<std::size_t>(y & 7)];
    // A column of 0 shifts by 7 and tests the high bit; a column of 7 shifts by 0 and tests the
    // low bit.
    return ((row >> (7 - (x & 7))) & 1u) != 0;
}

// A mix of SetROP2 applied to a pen colour and a pixel: its number less one is the truth
// table of the four combinations of pen and pixel bits.
std::uint32_t Mix(int mix, std::uint32_t pen, std::uint32_t pixel) {
    // R2_COPYPEN is 13, so the table is 12, binary 1100: the two terms with the pen's bits set are
    // kept and the result is the pen. R2_XORPEN is 7, table 0110, which keeps the two terms where
    // pen and pixel differ. R2_NOT is 6, table 0101, which gives the inverted pixel whatever the
    // pen is. The mix must be 1 to 16, which SetROP2 checks.
    const unsigned table = static_cast<unsigned>(mix - 1);
    std::uint32_t result = 0;
    if (table & 1u)
        result |= ~pen & ~pixel;
    if (table & 2u)
        result |= ~pen & pixel;
    if (table & 4u)
        result |= pen & ~pixel;
    if (table & 8u)
        result |= pen & pixel;
    // The inversions above also set bits in the top byte, which is not part of the colour; they
    // are cut off here.
    return result & 0x00FFFFFFu;
}

// Draws on a target with its clip, holding its surface's lock.
class Painter {
public:
    // The surface stays locked from here until the Painter is destroyed. The target is kept by
    // reference and must outlive it. While a Painter is alive, its thread must not lock the same
    // surface again, so a second Painter on it, or a direct lock as in GetPixel, has to wait until
    // this one's scope ends.
    explicit Painter(const ColourTarget& target) : target_(target), lock_(target.surface->lock) {}

    // A pixel in the DC's coordinates, mixed with `mix`.
    void Plot(std::int64_t x, std::int64_t y, COLORREF colour, int mix) {
        // The coordinates are 64-bit so that shapes may run past the range of LONG, and a point
        // that does so is dropped before the narrowing casts. A cast without that check could
        // bring a far-off point back inside the clip.
        const std::int64_t sx = x + target_.origin.x;
        const std::int64_t sy = y + target_.origin.y;
        if (sx < INT32_MIN || sx > INT32_MAX || sy < INT32_MIN || sy > INT32_MAX)
            return;
        const LONG px = static_cast<LONG>(sx);
        const LONG py = static_cast<LONG>(sy);
        if (!IsInside(target_.clip, px, py))
            return;
        ColourSurface& surface = *target_.surface;
        // The old pixel is read for every mix, even R2_COPYPEN, whose result does not depend on
        // it. This follows the clip test, so At and Set are asked only for positions within the
        // clip.
        surface.Set(px, py, Mix(mix, ColourSurface::PixelOf(colour), surface.At(px, py)));
    }

    // A rectangle [left, right) x [top, bottom) in the DC's coordinates.
    void Fill(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
              COLORREF colour, int mix) {
        // Empty or inverted ranges run no iteration, so callers may pass them. Each pixel goes
        // through Plot, which applies origin, clip and mix; the work therefore grows with the area
        // asked for, not with the part that is visible.
        for (std::int64_t y = top; y < bottom; ++y) {
            for (std::int64_t x = left; x < right; ++x)
                Plot(x, y, colour, mix);
        }
    }

    // The DC's brush at a point: a hatched brush's lines in its colour over the background
    // colour (left alone in TRANSPARENT mode), its 8 x 8 pattern fixed to the surface.
    void BrushAt(std::int64_t x, std::int64_t y, int mix) {
        // Whether the DC has a brush at all is not asked here; callers test hasBrush first.
        if (target_.brushHatch < 0) {
            Plot(x, y, target_.brushColour, mix);
            return;
        }
        if (HatchAt(target_.brushHatch, x + target_.origin.x, y + target_.origin.y))
            Plot(x, y, target_.brushColour, mix);
        else if (target_.backgroundMode == OPAQUE)
            Plot(x, y, target_.backgroundColour, mix);
    }
    void FillBrush(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom,
                   int mix) {
        // A solid brush has the same colour at every point, so the choice is made once here and
        // not again for each pixel.
        if (target_.brushHatch < 0) {
            Fill(left, top, right, bottom, target_.brushColour, mix);
            return;
        }
        for (std::int64_t y = top; y < bottom; ++y) {
            for (std::int64_t x = left; x < right; ++x)
                BrushAt(x, y, mix);
        }
    }

    // A pen's dot: a square of its width around the point.
    void Dot(std::int64_t x, std::int64_t y) {
        // A line of width 1 takes the short way through Plot. PS_NULL is not tested here, so a
        // caller that draws a dot on its own must have checked the pen.
        const int width = std::max(target_.penWidth, 1);
        if (width == 1) {
            Plot(x, y, target_.penColour, target_.mix);
            return;
        }
        // An odd width is centred: 3 covers x - 1 to x + 1. An even width reaches one pixel
        // further left and up: 4 covers x - 2 to x + 1.
        const std::int64_t half = width / 2;
        Fill(x - half, y - half, x - half + width, y - half + width, target_.penColour,
             target_.mix);
    }

    // A line without its last pixel, as Windows draws one: Bresenham's steps along the
    // longer axis.
    void Line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        if (target_.penStyle == PS_NULL)
            return;
        const std::int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
        const std::int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
        const std::int64_t sx = x1 > x0 ? 1 : -1;
        const std::int64_t sy = y1 > y0 ? 1 : -1;
        // Each step moves one pixel along the longer axis, so the count is that axis's length.
        // From x = 0 to 5 the loop draws 0 to 4 and leaves 5 out; equal end points give 0 steps
        // and no pixel at all.
        const std::int64_t steps = std::max(dx, dy);
        // A dashed pen draws 18 pixels and leaves 6.
        const bool dashed = target_.penStyle == PS_DASH && target_.penWidth <= 1;
        std::int64_t x = x0;
        std::int64_t y = y0;
        std::int64_t error = 0;
        for (std::int64_t step = 0; step < steps; ++step) {
            // Steps 0 to 17 of each 24 are drawn and 18 to 23 skipped. The count begins again in
            // each call, so every side of a dashed Rectangle starts with a dash.
            if (!dashed || step % 24 < 18)
                Dot(x, y);
            // The error is kept doubled to stay in whole numbers. From (0, 0) to (5, 2) it gains 4
            // a step and takes a row when it passes 5: it runs 4, then 8 (row 1, back to -2), 2,
            // then 6 (row 2, back to -4), 0. The pixels are (0,0), (1,0), (2,1), (3,1) and (4,2).
            if (dx >= dy) {
                x += sx;
                error += 2 * dy;
                if (error > dx) {
                    y += sy;
                    error -= 2 * dx;
                }
            } else {
                y += sy;
                error += 2 * dx;
                if (error > dy) {
                    x += sx;
                    error -= 2 * dy;
                }
            }
        }
    }

    std::uint32_t At(std::int64_t x, std::int64_t y) const {
        return target_.surface->At(static_cast<LONG>(x + target_.origin.x),
                                   static_cast<LONG>(y + target_.origin.y));
    }

    const ColourTarget& Target() const { return target_; }

private:
    const ColourTarget& target_;
    std::lock_guard<std::mutex> lock_;
};

// `previous` may be null. It is filled before the new position overwrites the old one, and is left
// as it was when the handle is unknown.
bool SetPosition(HDC hdc, POINT position, POINT* previous) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto surface = table.Find<SurfaceObject>(hdc, gdi::ObjectKind::Surface);
    if (!surface)
        return FailWith(ERROR_INVALID_HANDLE, false);
    if (previous != nullptr)
        *previous = surface->position;
    surface->position = position;
    return true;
}

// The colour of a brush handle or of a system colour index plus one; nothing for a hollow
// brush; false for a handle that is not a brush.
bool BrushColour(HBRUSH brush, std::optional<COLORREF>& colour) {
    // `colour` is not reset here, so the caller has to pass it empty for a hollow brush to be
    // recognised. A hatched brush gives its plain colour; the hatch is not reported.
    const auto value = reinterpret_cast<UINT_PTR>(brush);
    if (value != 0 && value <= kLastColourBrush) {
        colour = GetSysColor(static_cast<int>(value - 1));
        return true;
    }
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto object = table.Find<BrushObject>(brush, gdi::ObjectKind::Brush);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, false);
    if (object->style != BS_NULL)
        colour = object->colour;
    return true;
}

// The target is taken by value so that its brush can be replaced without changing the caller's.
// The DC's background colour and mode stay in force, so the gaps between the lines are painted in
// OPAQUE mode and left alone in TRANSPARENT mode. The rectangle is in the DC's coordinates, since
// the Painter adds the origin itself.
bool FillHatched(ColourTarget target, const RECT& rect, COLORREF colour, int hatch) {
    target.brushColour = colour;
    target.brushHatch = hatch;
    Painter painter(target);
    painter.FillBrush(rect.left, rect.top, rect.right, rect.bottom, R2_COPYPEN);
    return true;
}

}  // namespace

HGDIOBJ WINAPI GetStockObject(int i) try {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto object = table.Stock(i);
    return object ? object->handle : nullptr;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HGDIOBJ>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) try {
    // These are the styles Painter::Line knows how to draw or skip; any other, such as PS_DOT, is
    // refused rather than drawn solid.
    if (iStyle != PS_SOLID && iStyle != PS_DASH && iStyle != PS_NULL)
        return FailWith<HPEN>(ERROR_INVALID_PARAMETER);
    // A width of 0 or less is one pixel; a dashed pen is dashed only at that width.
    const int width = std::max(cWidth, 1);
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return static_cast<HPEN>(table.Add(
        std::make_shared<PenObject>(static_cast<UINT>(iStyle), width, color & 0x00FFFFFFu)));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HPEN>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

int WINAPI SetROP2(HDC hdc, int rop2) {
    // The range matters to Mix, which uses the number less one as a four-bit table. R2_BLACK is 1,
    // so 0 remains free to mean failure.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    return Exchange(hdc, &SurfaceObject::mix, rop2, 0);
}

// Reads the mix by exchanging it: SetROP2 returns the old value while putting R2_COPYPEN in its
// place, and a second call puts the old value back. A result of 0 means the DC was not found, so
// there is nothing to restore.
int WINAPI GetROP2(HDC hdc) {
    const int mix = SetROP2(hdc, R2_COPYPEN);
    if (mix != 0)
        SetROP2(hdc, mix);
    return mix;
}

// The top byte is cleared, so a colour stored here cannot be confused with CLR_INVALID when a
// later call returns it. ColourBitBlt gives this colour to the black pixels of a one-bit source.
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, &SurfaceObject::textColour, color & 0x00FFFFFFu, CLR_INVALID);
}

// The background colour has three uses in the drawing here: the gaps of a hatched brush in OPAQUE
// mode, the white pixels of a one-bit source copied to colour, and, on the source DC, the colour
// that becomes white when copying to one bit.
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return Exchange(hdc, &SurfaceObject::backgroundColour, color & 0x00FFFFFFu, CLR_INVALID);
}

// Neither mode has the value 0, so a return of 0 can stand for failure alone.
int WINAPI SetBkMode(HDC hdc, int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    return Exchange(hdc, &SurfaceObject::backgroundMode, mode, 0);
}

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
    return SetPosition(hdc, POINT{x, y}, lppt) ? TRUE : FALSE;
}

// Draws from the DC's current position, as MoveToEx or an earlier LineTo left it, and then moves
// the position to the end point.
BOOL WINAPI LineTo(HDC hdc, int x, int y) try {
    const auto target = ColourTargetOf(hdc);
    if (!target)
        return FALSE;
    {
        // The inner block ends the Painter, and with it the surface's lock, before SetPosition
        // takes the table's lock; the two are not held together here.
        Painter painter(*target);
        painter.Line(target->position.x, target->position.y, x, y);
    }
    // The position moves even when a null pen drew nothing. The end pixel the line left out is the
    // first pixel of the next LineTo, so a chain of lines draws each joint once, which keeps mixes
    // such as R2_XORPEN from undoing it.
    return SetPosition(hdc, POINT{x, y}, nullptr) ? TRUE : FALSE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) try {
    const auto target = ColourTargetOf(hdc);
    if (!target)
        return FALSE;
    // The corners may come in any order. The 64-bit type leaves room for the steps of one pixel
    // below.
    std::int64_t l = std::min(left, right), r = std::max(left, right);
    std::int64_t t = std::min(top, bottom), b = std::max(top, bottom);
    Painter painter(*target);
    const bool pen = target->penStyle != PS_NULL;
    // The right and bottom edges are outside; without a pen the shape is a pixel smaller.
    if (!pen) {
        // For (0, 0, 10, 10) a pen draws the outline in columns 0 and 9 and the brush fills 1 to
        // 8; without a pen the brush fills 0 to 8.
        --r;
        --b;
    }
    if (target->hasBrush)
        painter.FillBrush(pen ? l + 1 : l, pen ? t + 1 : t, pen ? r - 1 : r, pen ? b - 1 : b,
                          target->mix);
    // The four lines run round the shape, each ending where the next begins. As Line leaves its
    // last pixel out, a one-pixel pen draws each corner once when the shape is at least two pixels
    // wide and high.
    if (pen && r - l >= 1 && b - t >= 1) {
        painter.Line(l, t, r - 1, t);
        painter.Line(r - 1, t, r - 1, b - 1);
        painter.Line(r - 1, b - 1, l, b - 1);
        painter.Line(l, b - 1, l, t);
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

namespace {

// The ellipse of a rectangle less its right and bottom edges: a pixel is inside when its centre
// is.
struct EllipseBox {
    // The less one puts the centre between pixel positions: columns 0 to 3 (l = 0, r = 4) have
    // their centre at 1.5 and a radius of 2. The box must not be empty, or the radius would be 0
    // and Inside would divide by it; both users return early for that case.
    EllipseBox(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b)
        : cx((l + r - 1) / 2.0), cy((t + b - 1) / 2.0), rx((r - l) / 2.0), ry((b - t) / 2.0) {}
    bool Inside(std::int64_t x, std::int64_t y) const {
        // Dividing by the radii turns the ellipse into a unit circle. In a 4 x 4 box, pixel (0, 0)
        // is at (-0.75, -0.75), sum 1.125, and is outside; pixel (1, 0) gives 0.0625 + 0.5625 =
        // 0.625 and is inside.
        const double nx = (static_cast<double>(x) - cx) / rx;
        const double ny = (static_cast<double>(y) - cy) / ry;
        return nx * nx + ny * ny <= 1.0;
    }
    double cx, cy, rx, ry;
};

}  // namespace

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom) try {
    const auto target = ColourTargetOf(hdc);
    if (!target)
        return FALSE;
    const std::int64_t l = std::min(left, right), r = std::max(left, right);
    const std::int64_t t = std::min(top, bottom), b = std::max(top, bottom);
    // An empty box is a success with nothing drawn, and this return also keeps both radii above
    // zero.
    if (r - l < 1 || b - t < 1)
        return TRUE;
    Painter painter(*target);
    // Close to Windows' shape: the pixels whose centres lie inside the ellipse of the
    // rectangle less its right and bottom edges; the outline those with a neighbour outside.
    const EllipseBox box(l, t, r, b);
    const auto inside = [&box](std::int64_t x, std::int64_t y) { return box.Inside(x, y); };
    const bool pen = target->penStyle != PS_NULL;
    for (std::int64_t y = t; y < b; ++y) {
        for (std::int64_t x = l; x < r; ++x) {
            if (!inside(x, y))
                continue;
            // The neighbours may lie outside the box, which the formula handles like any other
            // point, so pixels on the box's border count as edge without a special case.
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            // Each pixel is drawn at most once, by the pen or by the brush. Without a pen the edge
            // pixels fall through to the brush, so the shape keeps its full size, unlike
            // Rectangle's.
            if (edge && pen)
                painter.Plot(x, y, target->penColour, target->mix);
            else if (target->hasBrush)
                painter.BrushAt(x, y, target->mix);
        }
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) try {
    const auto target = ColourTargetOf(hdc);
    if (!target)
        return FALSE;
    const std::int64_t l = std::min(x1, x2), r = std::max(x1, x2);
    const std::int64_t t = std::min(y1, y2), b = std::max(y1, y2);
    if (r - l < 1 || b - t < 1)
        return TRUE;
    Painter painter(*target);
    // The ellipse as Ellipse draws it, cut by the line between the points where the lines from
    // its centre through (x3, y3) and (x4, y4) meet it; the part kept is the one the arc from
    // the first point to the second, counter-clockwise, bounds. Close to Windows, not exact.
    const EllipseBox box(l, t, r, b);
    const double cx = box.cx, cy = box.cy, rx = box.rx, ry = box.ry;
    const auto inside = [&box](std::int64_t x, std::int64_t y) { return box.Inside(x, y); };
    // Angles on the ellipse, counter-clockwise as seen on the screen (y grows downwards).
    const auto angleOf = [&](int x, int y) {
        // Dividing by the radii gives the angle on the unit circle, the same angle that the
        // cosines and sines below scale back to the ellipse. An angle measured straight on the
        // screen would miss the right point whenever the box is not square.
        const double dx = (x - cx) / rx;
        const double dy = (cy - y) / ry;
        // A point exactly at the centre has no direction and is taken as angle 0, the right end of
        // the ellipse.
        return dx == 0.0 && dy == 0.0 ? 0.0 : std::atan2(dy, dx);
    };
    constexpr double kTurn = 6.283185307179586;
    const double start = angleOf(x3, y3);
    // Adding a turn before the remainder makes the span run from 0 up to, but not including, a
    // full turn. A start of 2.356 and an end of -2.356 differ by -4.712, which becomes 1.571: a
    // quarter turn across the left side.
    double span = std::fmod(angleOf(x4, y4) - start + kTurn, kTurn);
    // Equal angles leave exactly one turn, whose remainder is 0, so this case means the whole
    // ellipse and not an empty arc.
    const bool whole = span == 0.0;
    if (whole)
        span = kTurn;
    const double sx = cx + rx * std::cos(start), sy = cy - ry * std::sin(start);
    const double ex = cx + rx * std::cos(start + span), ey = cy - ry * std::sin(start + span);
    // The middle of the arc serves as a sample point for the part to keep. The centre would not
    // do: it lies on the other side for arcs under half a turn, and on the chord itself for
    // exactly half.
    const double mx = cx + rx * std::cos(start + span / 2),
                 my = cy - ry * std::sin(start + span / 2);
    // A cross product: its sign tells on which side of the line from (sx, sy) to (ex, ey) a point
    // lies, and 0 means on it. On a unit circle round (0, 0) with an arc from angle 0 to a quarter
    // turn, the ends are (1, 0) and (0, -1). The arc's middle, (0.707, -0.707), gives about 0.41
    // and the centre gives -1, so the centre is cut away.
    const auto side = [&](double x, double y) {
        return (ex - sx) * (y - sy) - (ey - sy) * (x - sx);
    };
    const double arcSide = side(mx, my);
    const auto kept = [&](std::int64_t x, std::int64_t y) {
        if (!inside(x, y))
            return false;
        // For the whole ellipse both ends of the chord fall together, so the line has no usable
        // direction and the side test must be skipped.
        if (whole)
            return true;
        const double here = side(static_cast<double>(x), static_cast<double>(y));
        return here == 0.0 || (here > 0.0) == (arcSide > 0.0);
    };
    const bool pen = target->penStyle != PS_NULL;
    for (std::int64_t y = t; y < b; ++y) {
        for (std::int64_t x = l; x < r; ++x) {
            if (!kept(x, y))
                continue;
            // The neighbours are tested with `inside`, not `kept`: only the curved rim counts as
            // edge here, while the pixels along the cut get the brush and are covered by the line
            // drawn after the loops.
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (edge && pen)
                painter.Plot(x, y, target->penColour, target->mix);
            else if (target->hasBrush)
                painter.BrushAt(x, y, target->mix);
        }
    }
    if (pen && !whole) {
        // The chord's line, both ends drawn.
        const auto ax = static_cast<std::int64_t>(std::lround(sx));
        const auto ay = static_cast<std::int64_t>(std::lround(sy));
        const auto bx = static_cast<std::int64_t>(std::lround(ex));
        const auto by = static_cast<std::int64_t>(std::lround(ey));
        // The ends are rounded to the nearest pixel, and the line is drawn after the fill so that
        // the pen lies over the brush.
        painter.Line(ax, ay, bx, by);
        // Line leaves out its last pixel, so the second end needs its own dot. Dot does not look
        // for a null pen; the condition above does.
        painter.Dot(bx, by);
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
    if (lprc == nullptr)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    // Starts empty so that it still being empty after BrushColour means a hollow brush.
    std::optional<COLORREF> colour;
    if (!BrushColour(hbr, colour))
        return FALSE;
    const auto target = ColourTargetOf(hDC);
    if (!target)
        return FALSE;
    // A hollow brush or an empty rectangle succeeds without drawing, but both handles have been
    // checked by then.
    if (!colour || lprc->right <= lprc->left || lprc->bottom <= lprc->top)
        return TRUE;
    Painter painter(*target);
    const RECT& r = *lprc;
    // Four strips one pixel thick, all inside the rectangle. They overlap at the corners, which
    // does no harm because R2_COPYPEN gives the same pixel however often it is applied; a mix such
    // as R2_XORPEN would cancel itself there.
    painter.Fill(r.left, r.top, r.right, r.top + 1, *colour, R2_COPYPEN);
    painter.Fill(r.left, r.bottom - 1, r.right, r.bottom, *colour, R2_COPYPEN);
    painter.Fill(r.left, r.top, r.left + 1, r.bottom, *colour, R2_COPYPEN);
    painter.Fill(r.right - 1, r.top, r.right, r.bottom, *colour, R2_COPYPEN);
    return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) try {
    if (lprc == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    const auto target = ColourTargetOf(hDC);
    if (!target)
        return FALSE;
    const RECT& r = *lprc;
    if (r.right <= r.left || r.bottom <= r.top)
        return TRUE;
    Painter painter(*target);
    // Every other pixel of the edge inverted, so that drawing it twice takes it away.
    const auto dot = [&](std::int64_t x, std::int64_t y) {
        // The dots are chosen by the DC's coordinates, so the same rectangle picks the same pixels
        // again. XOR with white inverts all colour bits, and inverting twice restores them.
        if (((x + y) & 1) == 0)
            painter.Plot(x, y, 0x00FFFFFF, R2_XORPEN);
    };
    for (std::int64_t x = r.left; x < r.right; ++x) {
        dot(x, r.top);
        // In a rectangle one pixel high the top and bottom rows are the same row; drawing it twice
        // would remove the dots just made.
        if (r.bottom - 1 > r.top)
            dot(x, r.bottom - 1);
    }
    // The sides leave out the first and last rows, whose corners the loop above has already
    // inverted. The test for the right side guards a width of one pixel in the same way.
    for (std::int64_t y = r.top + 1; y < r.bottom - 1; ++y) {
        dot(r.left, y);
        if (r.right - 1 > r.left)
            dot(r.right - 1, y);
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

namespace tovex::platform::gdi {

// `handled` tells PatBlt who owns the call: false sends it on to the one-bit drawing, true makes
// this result final even when it is false.
bool ColourPatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop, bool& handled) {
    handled = false;
    const auto target = ColourTargetOf(hdc);
    if (!target) {
        // A one-bit surface is no failure, so its error is cleared before PatBlt goes on. Any
        // other error is left in place.
        if (GetLastError() == ERROR_NOT_SUPPORTED)
            SetLastError(ERROR_SUCCESS);
        return false;
    }
    handled = true;
    // The sums are made in 64 bits and then put in order: x = 10 with w = -4 covers columns 6 to
    // 9.
    std::int64_t left = x, top = y, right = std::int64_t{x} + w, bottom = std::int64_t{y} + h;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    Painter painter(*target);
    switch (rop) {
        case BLACKNESS:
            painter.Fill(left, top, right, bottom, 0, R2_COPYPEN);
            return true;
        case WHITENESS:
            painter.Fill(left, top, right, bottom, 0x00FFFFFF, R2_COPYPEN);
            return true;
        case DSTINVERT:
            // R2_NOT does not depend on the pen, so the colour passed with it has no effect.
            painter.Fill(left, top, right, bottom, 0, R2_NOT);
            return true;
        case PATCOPY:
        case PATINVERT:
            // Without a brush in the DC the pattern draws nothing and the call still succeeds.
            if (target->hasBrush)
                painter.FillBrush(left, top, right, bottom,
                                  rop == PATCOPY ? R2_COPYPEN : R2_XORPEN);
            return true;
        default:
            return FailWith(ERROR_INVALID_PARAMETER, false);
    }
}

}  // namespace tovex::platform::gdi

// --- Copying between DCs in colour. ---

namespace tovex::platform::gdi {

// Works in two passes: the source is read into a buffer of pixels under its own lock, and then the
// buffer is mixed onto the destination under the destination's lock. The two locks are not held
// together, so both DCs may share one surface, and an overlapping copy does not read pixels it has
// already written.
bool ColourBitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop,
                  bool& handled) {
    handled = false;
    const auto destination = ColourTargetOf(hdc);
    const auto source = ColourTargetOf(hdcSrc);
    // One colour side is enough to handle the call here; the side without a target is then looked
    // up as a one-bit bitmap through StateOfSurface.
    if (!destination && !source) {
        if (GetLastError() == ERROR_NOT_SUPPORTED)
            SetLastError(ERROR_SUCCESS);
        return false;  // one bit to one bit: the one-bit BitBlt's
    }
    handled = true;
    int mix = 0;
    // Mix takes the source pixel as its pen, so each raster operation has a matching pen mix:
    // SRCAND, for example, is R2_MASKPEN, pen and pixel.
    switch (rop) {
        case SRCCOPY:
            mix = R2_COPYPEN;
            break;
        case SRCAND:
            mix = R2_MASKPEN;
            break;
        case SRCPAINT:
            mix = R2_MERGEPEN;
            break;
        case SRCINVERT:
            mix = R2_XORPEN;
            break;
        default:
            return FailWith(ERROR_INVALID_PARAMETER, false);
    }
    // Has to come before the sizes are cast to std::size_t, where a negative one would become
    // huge.
    if (cx <= 0 || cy <= 0)
        return true;
    // The source's pixels first, as colours (a one-bit source: white is the destination's
    // background colour, black its text colour, as Windows converts them).
    std::shared_ptr<BitmapObject> monoSource;
    if (!source) {
        const auto state = StateOfSurface(hdcSrc);
        if (!state)
            return false;
        monoSource = state->bitmap;
    }
    std::shared_ptr<BitmapObject> monoDestination;
    COLORREF destinationText = 0;
    COLORREF destinationBackground = 0x00FFFFFF;
    // The DC's own colours matter when a one-bit source is read, and in that case the destination
    // is always a colour one; the values set above are then replaced.
    if (destination) {
        destinationText = destination->textColour;
        destinationBackground = destination->backgroundColour;
    } else {
        const auto state = StateOfSurface(hdc);
        if (!state)
            return false;
        monoDestination = state->bitmap;
    }
    const std::size_t count = static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy);
    // The limit counts pixels of four bytes each and is tested before the buffers are allocated.
    if (count > ColourSurface::kMaxBytes / 4)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY, false);
    std::vector<std::uint32_t> pixels(count, 0);
    // Marks the positions the source really has. The rest leave the destination as it is, instead
    // of copying the zeros the buffer starts with.
    std::vector<bool> present(count, false);
    if (source) {
        std::lock_guard lock(source->surface->lock);
        for (int row = 0; row < cy; ++row) {
            for (int column = 0; column < cx; ++column) {
                // 64-bit sums, so a start near the end of the int range cannot wrap round and pass
                // the bounds test. The test uses the surface's own size; the source's clip list
                // plays no part.
                const std::int64_t sx = std::int64_t{x1} + column + source->origin.x;
                const std::int64_t sy = std::int64_t{y1} + row + source->origin.y;
                if (sx < 0 || sy < 0 || sx >= source->surface->Width() ||
                    sy >= source->surface->Height())
                    continue;
                // Rows are stored one after another, cx entries each; row 2, column 3 of a copy 10
                // wide is entry 23.
                const std::size_t at = static_cast<std::size_t>(row) * cx + column;
                pixels[at] = source->surface->At(static_cast<LONG>(sx), static_cast<LONG>(sy));
                present[at] = true;
            }
        }
    } else {
        std::lock_guard lock(monoSource->pixelLock);
        const MonoBitmap& bits = monoSource->pixels;
        for (int row = 0; row < cy; ++row) {
            for (int column = 0; column < cx; ++column) {
                const std::int64_t sx = std::int64_t{x1} + column;
                const std::int64_t sy = std::int64_t{y1} + row;
                if (sx < 0 || sy < 0 || sx >= bits.Width() || sy >= bits.Height())
                    continue;
                const std::size_t at = static_cast<std::size_t>(row) * cx + column;
                const bool white =
                    bits.IsWhite(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy));
                // Stored in the surface's pixel form, like the pixels of a colour source, so the
                // second pass need not know which kind of source it had.
                pixels[at] =
                    ColourSurface::PixelOf(white ? destinationBackground : destinationText);
                present[at] = true;
            }
        }
    }
    if (destination) {
        // The Painter adds the destination's origin and clip. Plot takes a COLORREF and turns it
        // into a pixel again, hence the ColourOf below.
        Painter painter(*destination);
        for (int row = 0; row < cy; ++row) {
            for (int column = 0; column < cx; ++column) {
                const std::size_t at = static_cast<std::size_t>(row) * cx + column;
                if (present[at])
                    painter.Plot(std::int64_t{x} + column, std::int64_t{y} + row,
                                 ColourSurface::ColourOf(pixels[at]), mix);
            }
        }
        return true;
    }
    // Colour to one bit: the source's background colour becomes white, the rest black.
    const std::uint32_t background = ColourSurface::PixelOf(source->backgroundColour);
    std::lock_guard lock(monoDestination->pixelLock);
    MonoBitmap& bits = monoDestination->pixels;
    for (int row = 0; row < cy; ++row) {
        for (int column = 0; column < cx; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * cx + column;
            const std::int64_t dx = std::int64_t{x} + column;
            const std::int64_t dy = std::int64_t{y} + row;
            // There is no Painter on this path, so the bitmap's bounds are tested here before
            // IsWhite and SetWhite.
            if (!present[at] || dx < 0 || dy < 0 || dx >= bits.Width() || dy >= bits.Height())
                continue;
            const bool sourceWhite = pixels[at] == background;
            const bool destinationWhite =
                bits.IsWhite(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
            // White and black are spread over all 24 colour bits, so the mix gives either all ones
            // or 0 and testing for non-zero is exact. With SRCAND, a white source over a black
            // pixel gives 0, which stays black.
            const std::uint32_t result =
                Mix(mix, sourceWhite ? 0x00FFFFFFu : 0u, destinationWhite ? 0x00FFFFFFu : 0u);
            bits.SetWhite(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy),
                          result != 0);
        }
    }
    return true;
}

}  // namespace tovex::platform::gdi

int WINAPI GetClipBox(HDC hdc, LPRECT lprect) {
    if (lprect == nullptr)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    const auto target = ColourTargetOf(hdc);
    if (!target)
        return 0;  // ERROR
    // The bounds of the clip rectangles, in the DC's coordinates.
    RECT bounds{};
    // The first rectangle with any area starts the bounds. Starting from the zero rectangle would
    // pull the point (0, 0) into the result.
    bool first = true;
    for (const RECT& clip : target->clip) {
        if (clip.right <= clip.left || clip.bottom <= clip.top)
            continue;
        if (first) {
            bounds = clip;
            first = false;
            continue;
        }
        bounds = RECT{std::min(bounds.left, clip.left), std::min(bounds.top, clip.top),
                      std::max(bounds.right, clip.right), std::max(bounds.bottom, clip.bottom)};
    }
    // No clip rectangle had any area: nothing of the DC can be drawn on.
    if (first) {
        *lprect = RECT{};
        return NULLREGION;
    }
    *lprect = RECT{bounds.left - target->origin.x, bounds.top - target->origin.y,
                   bounds.right - target->origin.x, bounds.bottom - target->origin.y};
    // Judged by the number of clip rectangles, so several that together form one plain rectangle
    // still count as COMPLEXREGION.
    return target->clip.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) try {
    if (qrc == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    const auto target = ColourTargetOf(hdc);
    if (!target)
        return FALSE;
    // A working copy that each line shrinks. With (0, 0, 10, 10) and all four sides, the outer
    // line uses pixels 0 and 9, the inner one 1 and 8, and the middle fills 2 to 7. The caller's
    // rectangle changes only with BF_ADJUST.
    RECT rect = *qrc;
    {
        Painter painter(*target);
        // Outer then inner line: the light colour above and left for a raised line, the dark
        // one for a sunken line, and the other way round below and right.
        const auto line = [&](bool raised, bool outer) {
            int topLeft = 0;
            int bottomRight = 0;
            // BF_MONO and BF_FLAT use one colour all round, whether raised or sunken; when both
            // are given, BF_MONO decides the colour.
            if (grfFlags & (BF_MONO | BF_FLAT)) {
                topLeft = bottomRight = (grfFlags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW;
            } else if (outer) {
                topLeft = raised ? COLOR_3DLIGHT : COLOR_BTNSHADOW;
                bottomRight = raised ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT;
            } else {
                topLeft = raised ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW;
                bottomRight = raised ? COLOR_BTNSHADOW : COLOR_3DLIGHT;
            }
            // Named for the raised case: `light` is always the top and left colour and `dark` the
            // bottom and right one, even for a sunken line, where the brightness is the other way
            // round.
            const COLORREF light = GetSysColor(topLeft);
            const COLORREF dark = GetSysColor(bottomRight);
            // Once earlier lines have used up the rectangle, nothing is drawn and it is not shrunk
            // further.
            if (rect.right <= rect.left || rect.bottom <= rect.top)
                return;
            // Bottom and right take their full length, and top and left stop one pixel short, so
            // the bottom-left and top-right corners have the bottom and right colour.
            if (grfFlags & BF_BOTTOM)
                painter.Fill(rect.left, rect.bottom - 1, rect.right, rect.bottom, dark, R2_COPYPEN);
            if (grfFlags & BF_RIGHT)
                painter.Fill(rect.right - 1, rect.top, rect.right, rect.bottom, dark, R2_COPYPEN);
            if (grfFlags & BF_TOP)
                painter.Fill(rect.left, rect.top, rect.right - 1, rect.top + 1, light, R2_COPYPEN);
            if (grfFlags & BF_LEFT)
                painter.Fill(rect.left, rect.top, rect.left + 1, rect.bottom - 1, light,
                             R2_COPYPEN);
            // Only the sides that were asked for move inwards; along the others the next line and
            // the middle still reach the original edge.
            if (grfFlags & BF_LEFT)
                ++rect.left;
            if (grfFlags & BF_TOP)
                ++rect.top;
            if (grfFlags & BF_RIGHT)
                --rect.right;
            if (grfFlags & BF_BOTTOM)
                --rect.bottom;
        };
        // If both the raised and the sunken flag of a line are given, raised wins.
        if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER))
            line((edge & BDR_RAISEDOUTER) != 0, true);
        if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER))
            line((edge & BDR_RAISEDINNER) != 0, false);
        if ((grfFlags & BF_MIDDLE) && rect.right > rect.left && rect.bottom > rect.top)
            painter.Fill(rect.left, rect.top, rect.right, rect.bottom,
                         GetSysColor((grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE),
                         R2_COPYPEN);
    }
    if (grfFlags & BF_ADJUST)
        *qrc = rect;
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

// Blends a source over a destination of the same size: with a constant alpha, or (with
// AC_SRC_ALPHA) the source's premultiplied per-pixel alpha scaled by the constant one.
BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest,
                       HDC hdcSrc, int xoriginSrc, int yoriginSrc, int wSrc, int hSrc,
                       BLENDFUNCTION ftn) try {
    // AlphaFormat may be 0 or AC_SRC_ALPHA; any other bit is refused. Negative sizes are refused
    // here too, before they are cast to std::size_t below.
    if (ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 ||
        (ftn.AlphaFormat & ~static_cast<BYTE>(AC_SRC_ALPHA)) != 0 || wDest < 0 || hDest < 0 ||
        wSrc < 0 || hSrc < 0)
        return FailWith(ERROR_INVALID_PARAMETER);
    if (wDest != wSrc || hDest != hSrc)
        return FailWith(ERROR_NOT_SUPPORTED);  // stretching is not offered
    const auto destination = ColourTargetOf(hdcDest);
    const auto source = ColourTargetOf(hdcSrc);
    if (!destination || !source)
        return FALSE;
    const std::size_t count = static_cast<std::size_t>(wSrc) * static_cast<std::size_t>(hSrc);
    if (count > ColourSurface::kMaxBytes / 4)
        return FailWith(ERROR_NOT_ENOUGH_MEMORY);
    std::vector<std::uint32_t> pixels(count, 0);
    std::vector<bool> present(count, false);
    {
        // The source is copied out and its lock released before the destination is locked, so both
        // DCs may name the same surface, as in ColourBitBlt.
        std::lock_guard lock(source->surface->lock);
        for (int row = 0; row < hSrc; ++row) {
            for (int column = 0; column < wSrc; ++column) {
                const std::int64_t sx = std::int64_t{xoriginSrc} + column + source->origin.x;
                const std::int64_t sy = std::int64_t{yoriginSrc} + row + source->origin.y;
                if (sx < 0 || sy < 0 || sx >= source->surface->Width() ||
                    sy >= source->surface->Height())
                    continue;
                const std::size_t at = static_cast<std::size_t>(row) * wSrc + column;
                // RawAt, because the top byte is needed below as the pixel's alpha.
                pixels[at] = source->surface->RawAt(static_cast<LONG>(sx), static_cast<LONG>(sy));
                present[at] = true;
            }
        }
    }
    const unsigned constant = ftn.SourceConstantAlpha;
    const bool perPixel = (ftn.AlphaFormat & AC_SRC_ALPHA) != 0;
    // The surface is locked directly rather than through a Painter, whose Plot would clear the top
    // byte. The origin and clip therefore have to be applied by hand below.
    std::lock_guard lock(destination->surface->lock);
    ColourSurface& surface = *destination->surface;
    for (int row = 0; row < hDest; ++row) {
        for (int column = 0; column < wDest; ++column) {
            // Uses the source's width; the sizes were checked to be equal, so it finds the entry
            // stored for the same row and column.
            const std::size_t at = static_cast<std::size_t>(row) * wSrc + column;
            if (!present[at])
                continue;
            const std::int64_t dx = std::int64_t{xoriginDest} + column + destination->origin.x;
            const std::int64_t dy = std::int64_t{yoriginDest} + row + destination->origin.y;
            if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX ||
                !IsInside(destination->clip, static_cast<LONG>(dx), static_cast<LONG>(dy)))
                continue;
            const std::uint32_t below = surface.RawAt(static_cast<LONG>(dx), static_cast<LONG>(dy));
            const std::uint32_t above = pixels[at];
            std::uint32_t result = 0;
            // Each byte: source scaled by the constant alpha, plus the destination scaled by
            // what the source leaves (rounded to the nearest).
            const unsigned sourceAlpha =
                perPixel ? ((above >> 24) * constant + 127) / 255 : constant;
            // The top byte is blended like the three colours, so the destination's alpha is
            // updated as well.
            for (int shift = 0; shift < 32; shift += 8) {
                const unsigned s = (above >> shift) & 0xFFu;
                const unsigned d = (below >> shift) & 0xFFu;
                const unsigned scaled = perPixel ? (s * constant + 127) / 255 : 0;
                // Adding 127 before dividing by 255 rounds to the nearest. With a constant alpha
                // of 128, s = 200 over d = 100 gives (25600 + 12700 + 127) / 255 = 150. With pixel
                // alpha 128 and constant 255, a premultiplied s = 100 over d = 200 gives 100 + 100
                // = 200.
                const unsigned value = perPixel ? scaled + (d * (255 - sourceAlpha) + 127) / 255
                                                : (s * constant + d * (255 - constant) + 127) / 255;
                // The two parts can pass 255 when a source byte is larger than its alpha: s = 255
                // with alpha 0 over d = 255 gives 510. Without the limit the excess would spill
                // into the next byte.
                result |= std::min(value, 255u) << shift;
            }
            surface.Set(static_cast<LONG>(dx), static_cast<LONG>(dy), result);
        }
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)
