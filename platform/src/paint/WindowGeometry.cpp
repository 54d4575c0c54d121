// Window rectangles, client origins and SetWindowPos's road with its messages.
#include "paint/WindowGeometry.h"

#include <algorithm>

#include "paint/Painting.h"
#include "paint/WindowFrame.h"
#include "system/CallFailure.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "winerror.h"

namespace tovex::platform::user {
namespace {

// These values are positions in the z-order and not windows, so PositionWindow must not look them
// up in the table. HWND_TOP is the null handle, which makes a null insertAfter valid.
bool IsSpecialInsertAfter(HWND after) {
    return after == HWND_TOP || after == HWND_BOTTOM || after == HWND_TOPMOST ||
           after == HWND_NOTOPMOST;
}

RECT Shifted(RECT rect, LONG x, LONG y) {
    return RECT{rect.left + x, rect.top + y, rect.right + x, rect.bottom + y};
}

// What a change of place, size or visibility leaves to be painted: the window itself when it
// appears or changes size (a child also when it moves: its parent's surface stays), and the
// parent's area where a child was.
void Repaint(HWND window, HWND parent, const RECT& old, UINT flags, bool wasVisible, bool moved,
             bool sized) {
    // The surface follows the size even under SWP_NOREDRAW, which suppresses only the invalidation
    // below.
    if (sized)
        ResizeSurface(window);
    const bool visible = IsWindowVisible(window) != FALSE;
    const bool shown = visible && !wasVisible;
    const bool hidden = wasVisible && (flags & SWP_HIDEWINDOW);
    if (!(flags & SWP_NOREDRAW)) {
        // The old rectangle is in the parent's client coordinates, as a child's placement is, so
        // it can be passed on without conversion. A top-level window has no parent to repaint
        // here.
        if (parent != nullptr && (hidden || (wasVisible && (moved || sized))))
            Invalidate(parent, &old, true);
        if (visible && (shown || sized || (moved && parent != nullptr)))
            InvalidateWhole(window);
    }
    if (shown || hidden)
        RefreshPaintPending(window);
}

}  // namespace

// Walks up the parents and adds each window's placement and client offset. A child at (10, 20)
// with client offset (0, 0), in a top-level window at (100, 50) with client offset (8, 31), has
// its origin at (118, 101). When a window on the way is unknown the result is false and origin
// holds a partial sum, so callers must check the result.
bool ClientOriginOf(HWND window, POINT& origin) {
    auto& table = WindowTable::Instance();
    origin = POINT{0, 0};
    if (window == table.Desktop())
        return true;
    // Stays false for a null handle, for which the loop does not run once.
    bool known = false;
    for (HWND current = window; current != nullptr && current != table.Desktop();) {
        HWND parent = nullptr;
        const bool found = table.With(current, [&](WindowRecord& record) {
            origin.x += record.placement.left + record.client.left;
            origin.y += record.placement.top + record.client.top;
            parent = record.parent;
        });
        if (!found)
            return false;
        known = true;
        current = parent;
    }
    return known;
}

bool ScreenRectOf(HWND window, RECT& rect) {
    HWND parent = nullptr;
    RECT placement{};
    if (!WindowTable::Instance().With(window, [&](WindowRecord& record) {
            placement = record.placement;
            parent = record.parent;
        }))
        return false;
    // Without a parent the placement is already in screen coordinates, and the shift is zero.
    POINT origin{0, 0};
    if (parent != nullptr && !ClientOriginOf(parent, origin))
        return false;
    rect = Shifted(placement, origin.x, origin.y);
    return true;
}

// When both are asked for, WM_SIZE goes first. The geometry is copied out of the record before
// anything is sent, so both messages describe the same state.
void SendSizeAndMove(HWND window, bool size, bool move) {
    RECT placement{};
    RECT client{};
    DWORD style = 0;
    if (!WindowTable::Instance().With(window, [&](WindowRecord& record) {
            placement = record.placement;
            client = record.client;
            style = record.style;
            record.needsSize = false;
        }))
        return;
    if (size) {
        // WS_MINIMIZE is tested first, so a window carrying both styles reports SIZE_MINIMIZED.
        const WPARAM kind = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                            : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                    : SIZE_RESTORED;
        SendMessageA(window, WM_SIZE, kind,
                     MAKELPARAM(ClampToWord(client.right - client.left),
                                ClampToWord(client.bottom - client.top)));
    }
    if (move)
        SendMessageA(window, WM_MOVE, 0,
                     MAKELPARAM(ClampToWord(placement.left + client.left),
                                ClampToWord(placement.top + client.top)));
}

// The procedure gets the window rectangle in parent coordinates and answers in the same ones; the
// record keeps the client area relative to the window. A placement of (100, 50)-(500, 350)
// answered with (108, 81)-(492, 342) is stored as (8, 31)-(392, 292).
void CalculateClientArea(HWND window) {
    RECT placement{};
    if (!WindowTable::Instance().With(window,
                                      [&](WindowRecord& record) { placement = record.placement; }))
        return;
    RECT proposed = placement;
    SendMessageA(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
    // The record is looked up again because the message may have destroyed the window; then
    // nothing is stored.
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        record.client = Shifted(proposed, -placement.left, -placement.top);
    });
}

// Works in stages: read the old state, let the procedure change the request, compute the new
// rectangles, store them, restack, repaint, and report. Each message runs foreign code that may
// destroy the window, so the table is asked again after WM_WINDOWPOSCHANGING and when the result
// is stored.
BOOL PositionWindow(HWND window, HWND insertAfter, int x, int y, int width, int height,
                    UINT flags) {
    auto& table = WindowTable::Instance();
    if (window == table.Desktop())
        return FailWith(ERROR_ACCESS_DENIED);
    RECT old{};
    RECT oldClient{};
    bool wasVisible = false;
    HWND parent = nullptr;
    if (!table.With(window, [&](WindowRecord& record) {
            old = record.placement;
            oldClient = record.client;
            wasVisible = (record.style & WS_VISIBLE) != 0;
            parent = record.parent;
        }))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (!(flags & SWP_NOZORDER) && !IsSpecialInsertAfter(insertAfter) && !table.Exists(insertAfter))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);

    WINDOWPOS position{window, insertAfter, x, y, width, height, flags};
    // The procedure sees the present place or size where the caller asked for no change, not the
    // caller's ignored arguments.
    if (flags & SWP_NOMOVE) {
        position.x = old.left;
        position.y = old.top;
    }
    if (flags & SWP_NOSIZE) {
        position.cx = old.right - old.left;
        position.cy = old.bottom - old.top;
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessageA(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    if (!table.Exists(window))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);  // destroyed by its own procedure

    // What the procedure left in the record is what happens.
    flags = position.flags;
    // A negative width or height counts as 0, so the right and bottom edges never precede the left
    // and top.
    const RECT wanted{position.x, position.y, position.x + std::max(position.cx, 0),
                      position.y + std::max(position.cy, 0)};
    // Place and size are applied separately. Moving (10, 10)-(110, 60) to (30, 40) with SWP_NOSIZE
    // gives (30, 40)-(130, 90); with a size of 200 by 80 as well, it gives (30, 40)-(230, 120).
    RECT next = old;
    if (!(flags & SWP_NOMOVE))
        next = Shifted(RECT{0, 0, old.right - old.left, old.bottom - old.top}, wanted.left,
                       wanted.top);
    if (!(flags & SWP_NOSIZE)) {
        next.right = next.left + (wanted.right - wanted.left);
        next.bottom = next.top + (wanted.bottom - wanted.top);
    }
    const bool moved = next.left != old.left || next.top != old.top;
    const bool sized = next.right - next.left != old.right - old.left ||
                       next.bottom - next.top != old.bottom - old.top;

    // Without WM_NCCALCSIZE the client area keeps its offset and size inside the window and simply
    // travels with it.
    RECT client = Shifted(oldClient, next.left, next.top);  // parent coordinates
    if (sized || (flags & SWP_FRAMECHANGED)) {
        // All three rectangles are in parent coordinates: the new window, the old window and the
        // old client area. The answer comes back in the first.
        NCCALCSIZE_PARAMS calculation{};
        calculation.rgrc[0] = next;
        calculation.rgrc[1] = old;
        calculation.rgrc[2] = Shifted(oldClient, old.left, old.top);
        calculation.lppos = &position;
        SendMessageA(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&calculation));
        client = calculation.rgrc[0];
    }
    const RECT oldClientOnParent = Shifted(oldClient, old.left, old.top);
    if (!table.With(window, [&](WindowRecord& record) {
            record.placement = next;
            record.client = Shifted(client, -next.left, -next.top);
            if (flags & SWP_SHOWWINDOW)
                record.style |= WS_VISIBLE;
            if (flags & SWP_HIDEWINDOW)
                record.style &= ~WS_VISIBLE;
        }))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (!(flags & SWP_NOZORDER))
        table.Restack(window, position.hwndInsertAfter);
    // Comes after the record is stored, because Repaint compares the earlier visibility with what
    // IsWindowVisible says now.
    Repaint(window, parent, old, flags, wasVisible, moved, sized);

    // From here the flags state what really happened: a request for the place the window already
    // had is reported as SWP_NOMOVE.
    if (!moved)
        flags |= SWP_NOMOVE;
    if (!sized)
        flags |= SWP_NOSIZE;
    // The comparison is in parent coordinates, so a client area that only travelled with its
    // window counts as moved, though its offset in the record is unchanged.
    if (client.left == oldClientOnParent.left && client.top == oldClientOnParent.top)
        flags |= kNoClientMove;
    if (client.right - client.left == oldClientOnParent.right - oldClientOnParent.left &&
        client.bottom - client.top == oldClientOnParent.bottom - oldClientOnParent.top)
        flags |= kNoClientSize;
    position.x = next.left;
    position.y = next.top;
    position.cx = next.right - next.left;
    position.cy = next.bottom - next.top;
    position.flags = flags;
    SendMessageA(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    return TRUE;
}

// Two calls are needed because SendSizeAndMove would send WM_SIZE first if asked for both. The
// second call reads the record afresh, so WM_SIZE includes what a WM_MOVE handler changed.
void DefaultPositionChanged(HWND window, const WINDOWPOS* position) {
    if (position == nullptr)
        return;
    // WM_MOVE before WM_SIZE here; a first show sends them the other way round.
    if (!(position->flags & kNoClientMove))
        SendSizeAndMove(window, false, true);
    if (!(position->flags & kNoClientSize))
        SendSizeAndMove(window, true, false);
}

}  // namespace tovex::platform::user
