// DrawFrameControl in the plain look of the system colours (not themed): push-button frames,
// check boxes, radio buttons, and the arrow buttons of scroll bars and combo boxes. Drawn with
// the public drawing calls, close to Windows' shapes, not exact.
#include <algorithm>

#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"

using namespace tovex::platform;

namespace {

constexpr UINT kKindMask = 0x00FF;  // the kind of frame within uState

// A push-button frame: raised, or sunken when pushed or checked; one line with DFCS_FLAT or
// DFCS_MONO. The inside is filled with the face colour; `inside` gets what the frame leaves.
bool PushFrame(HDC hdc, const RECT& outside, UINT state, RECT& inside) {
    const bool down = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
    UINT flags = BF_RECT | BF_MIDDLE | BF_ADJUST;
    if (state & DFCS_FLAT)
        flags |= BF_FLAT;
    if (state & DFCS_MONO)
        flags |= BF_MONO;
    inside = outside;
    return DrawEdge(hdc, &inside, down ? EDGE_SUNKEN : EDGE_RAISED, flags) != FALSE;
}

bool FillWith(HDC hdc, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    if (brush == nullptr)
        return false;
    const RECT area{left, top, right, bottom};
    const bool drawn = FillRect(hdc, &area, brush) != 0;
    DeleteObject(brush);
    return drawn;
}

// A filled triangle pointing along the scroll kind, `size` rows from its base to its tip,
// centred in `area`.
bool Arrow(HDC hdc, const RECT& area, UINT kind, COLORREF colour) {
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    const LONG size = std::max<LONG>(1, (std::min(width, height) - 2) / 4);
    const LONG cx = area.left + width / 2;
    const LONG cy = area.top + height / 2;
    bool drawn = true;
    for (LONG step = 0; step <= size; ++step) {
        // `step` 0 is the base, `size` the tip; the base is 2 x size + 1 pixels long.
        const LONG half = size - step;
        switch (kind) {
            case DFCS_SCROLLUP: {
                const LONG y = cy + size / 2 - step;
                drawn &= FillWith(hdc, cx - half, y, cx + half + 1, y + 1, colour);
                break;
            }
            case DFCS_SCROLLLEFT: {
                const LONG x = cx + size / 2 - step;
                drawn &= FillWith(hdc, x, cy - half, x + 1, cy + half + 1, colour);
                break;
            }
            case DFCS_SCROLLRIGHT: {
                const LONG x = cx - size / 2 + step;
                drawn &= FillWith(hdc, x, cy - half, x + 1, cy + half + 1, colour);
                break;
            }
            default: {  // down, and the combo box's button
                const LONG y = cy - size / 2 + step;
                drawn &= FillWith(hdc, cx - half, y, cx + half + 1, y + 1, colour);
                break;
            }
        }
    }
    return drawn;
}

bool ScrollButton(HDC hdc, const RECT& rect, UINT state) {
    const UINT kind = state & kKindMask;
    if (kind > DFCS_SCROLLRIGHT && kind != DFCS_SCROLLCOMBOBOX)
        return FailWith(ERROR_NOT_SUPPORTED, false);
    RECT inside{};
    if (!PushFrame(hdc, rect, state, inside))
        return false;
    // A pressed button shows its arrow a pixel down and right.
    if (state & DFCS_PUSHED)
        OffsetRect(&inside, 1, 1);
    const COLORREF colour = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    return Arrow(hdc, inside, kind, colour);
}

// A check box or radio button image: a square (or circle) of the smaller side, centred.
bool ButtonImage(HDC hdc, const RECT& rect, UINT state, bool radio) {
    const LONG side = std::min(rect.right - rect.left, rect.bottom - rect.top);
    if (side <= 0)
        return true;
    const LONG left = rect.left + (rect.right - rect.left - side) / 2;
    const LONG top = rect.top + (rect.bottom - rect.top - side) / 2;
    const bool greyed = (state & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
    const COLORREF fill = GetSysColor(greyed ? COLOR_BTNFACE : COLOR_WINDOW);
    const COLORREF mark = GetSysColor((state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    const bool checked = (state & DFCS_CHECKED) != 0;
    if (radio) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HBRUSH brush = CreateSolidBrush(fill);
        HBRUSH dot = CreateSolidBrush(mark);
        bool drawn = pen != nullptr && brush != nullptr && dot != nullptr;
        if (drawn) {
            HGDIOBJ oldPen = SelectObject(hdc, pen);
            HGDIOBJ oldBrush = SelectObject(hdc, brush);
            drawn = oldPen != nullptr && oldBrush != nullptr &&
                    Ellipse(hdc, left, top, left + side, top + side) != FALSE;
            if (drawn && checked && side > 6) {
                SelectObject(hdc, GetStockObject(NULL_PEN));
                SelectObject(hdc, dot);
                const LONG inset = side / 4;
                drawn = Ellipse(hdc, left + inset, top + inset, left + side - inset,
                                top + side - inset) != FALSE;
            }
            if (oldPen != nullptr)
                SelectObject(hdc, oldPen);
            if (oldBrush != nullptr)
                SelectObject(hdc, oldBrush);
        }
        DeleteObject(pen);
        DeleteObject(brush);
        DeleteObject(dot);
        return drawn;
    }
    RECT box{left, top, left + side, top + side};
    if (!DrawEdge(hdc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST))
        return false;
    if (!FillWith(hdc, box.left, box.top, box.right, box.bottom, fill))
        return false;
    if (!checked)
        return true;
    // A tick of three rows: down from the left third to the lower middle, then up to the right.
    const LONG inner = box.right - box.left;
    const LONG x0 = box.left + inner / 6;
    const LONG x1 = box.left + inner * 2 / 5;
    const LONG x2 = box.right - inner / 6;
    const LONG y1 = box.top + inner * 3 / 5;
    bool drawn = true;
    for (LONG x = x0; x < x2; ++x) {
        const LONG y = x <= x1 ? y1 - (x1 - x) : y1 - (x - x1);
        drawn &= FillWith(hdc, x, y - 1, x + 1, y + 2, mark);
    }
    return drawn;
}

bool ButtonFrame(HDC hdc, RECT& rect, UINT state) {
    const UINT kind = state & kKindMask;
    if (kind == DFCS_BUTTONPUSH) {
        RECT inside{};
        if (!PushFrame(hdc, rect, state, inside))
            return false;
        if (state & DFCS_ADJUSTRECT)
            rect = inside;
        return true;
    }
    if (kind == DFCS_BUTTONCHECK || kind == DFCS_BUTTONRADIO)
        return ButtonImage(hdc, rect, state, kind == DFCS_BUTTONRADIO);
    return FailWith(ERROR_NOT_SUPPORTED, false);
}

}  // namespace

BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState) try {
    if (lprc == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    switch (uType) {
        case DFC_BUTTON:
            return ButtonFrame(hdc, *lprc, uState) ? TRUE : FALSE;
        case DFC_SCROLL:
            return ScrollButton(hdc, *lprc, uState) ? TRUE : FALSE;
        default:
            // Captions and menus are not drawn.
            return FailWith(ERROR_NOT_SUPPORTED);
    }
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)
