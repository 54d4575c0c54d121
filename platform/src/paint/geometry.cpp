// Window geometry: frames (AdjustWindowRectEx), window and client rectangles, mapping points
// between windows and the screen, finding windows at a point, the z-order (GetWindow,
// SetWindowPos), placement records, the work area and context help ids.
#include <algorithm>

#include "paint/WindowFrame.h"
#include "paint/WindowGeometry.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "user/Screen.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winerror.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::user;

namespace {

// The task bar's height at the bottom of the screen: the work area is the rest.
constexpr LONG kTaskBarHeight = 40;

// The right and bottom edges are outside: a rectangle from 0 to 100 holds 99 but not 100, so two
// adjoining windows never both claim a point.
bool HoldsPoint(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// A copy of the record fields that the searches need, so that they can send messages and walk on
// after the table access has ended.
struct WindowFacts {
    DWORD style = 0;
    DWORD threadId = 0;
    RECT client{};  // relative to the window
    HWND owner = nullptr;
};

// Leaves facts untouched and returns false when the window is not in the table.
bool FactsOf(HWND window, WindowFacts& facts) {
    return WindowTable::Instance().With(window, [&](WindowRecord& record) {
        facts = WindowFacts{record.style, record.threadId, record.client, record.owner};
    });
}

// Whether the window lets the mouse through: only windows of the calling thread are asked,
// as Windows asks only those.
bool IsTransparentAt(HWND window, const WindowFacts& facts, POINT screen) {
    // A window of another thread counts as solid and receives no message.
    if (facts.threadId != GetCurrentThreadId())
        return false;
    return SendMessageA(window, WM_NCHITTEST, 0,
                        MAKELPARAM(ClampToWord(screen.x), ClampToWord(screen.y))) == HTTRANSPARENT;
}

// The deepest visible window under `screen` inside `window`, which contains the point. A
// disabled child ends the search at its parent.
HWND DeepestAt(HWND window, POINT screen) {
    POINT origin{};
    WindowFacts facts;
    // A window that has vanished from the table ends the search with the handle reached so far.
    if (!ClientOriginOf(window, origin) || !FactsOf(window, facts))
        return window;
    // The client area is rebuilt from its origin on the screen and its size. A point outside it is
    // on the window's own frame, where no child can be hit.
    const RECT clientOnScreen{origin.x, origin.y, origin.x + facts.client.right - facts.client.left,
                              origin.y + facts.client.bottom - facts.client.top};
    if (!HoldsPoint(clientOnScreen, screen))
        return window;
    // Children come topmost first, the order GetWindow uses for GW_CHILD, so the first one that
    // takes the point hides those beneath it.
    for (HWND child : WindowTable::Instance().Children(window)) {
        WindowFacts childFacts;
        RECT bounds{};
        if (!FactsOf(child, childFacts) || !(childFacts.style & WS_VISIBLE) ||
            !ScreenRectOf(child, bounds) || !HoldsPoint(bounds, screen))
            continue;
        // A transparent child is passed over and the siblings beneath it get their turn. This is
        // asked before the disabled test, so a child that is both does not end the search.
        if (IsTransparentAt(child, childFacts, screen))
            continue;
        if (childFacts.style & WS_DISABLED)
            return window;
        // Meets DeepestAt's precondition, since the child's bounds were just found to hold the
        // point.
        return DeepestAt(child, screen);
    }
    return window;
}

}  // namespace

// Goes the opposite way to DefaultCalcSize, from client area to window. With insets of 8 left, 31
// top, 8 right and 8 bottom, (0, 0)-(400, 300) becomes (-8, -31)-(408, 308). Scroll bars are not
// counted, so a caller that uses them must add their room itself.
BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (lpRect == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    const FrameInsets frame = FrameOf(dwStyle, dwExStyle, bMenu != FALSE, false);
    lpRect->left -= frame.left;
    lpRect->top -= frame.top;
    lpRect->right += frame.right;
    lpRect->bottom += frame.bottom;
    return TRUE;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
    return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0);
}

// The caller's rectangle is written only on success.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    RECT rect{};
    if (!ScreenRectOf(hWnd, rect))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    *lpRect = rect;
    return TRUE;
}

// The answer starts at (0, 0) whatever the frame: a stored client area of (8, 31)-(392, 292) is
// returned as (0, 0)-(384, 261).
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    RECT client{};
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            // For the desktop the whole placement serves as its client area.
            client = hWnd == WindowTable::Instance().Desktop() ? record.placement : record.client;
        }))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    *lpRect = RECT{0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    POINT origin{};
    if (lpPoint == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    if (!ClientOriginOf(hWnd, origin))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    lpPoint->x += origin.x;
    lpPoint->y += origin.y;
    return TRUE;
}

// The inverse of ClientToScreen: both use the same origin, so converting there and back gives the
// first point again while the window stays in place.
BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    POINT origin{};
    if (lpPoint == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    if (!ClientOriginOf(hWnd, origin))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    lpPoint->x -= origin.x;
    lpPoint->y -= origin.y;
    return TRUE;
}

// Every point is shifted by the difference of the two client origins. From a window with origin
// (118, 101) to one with origin (100, 50) the shift is (18, 51), so (2, 3) becomes (20, 54). The
// result packs the horizontal shift in the low word and the vertical one in the high word.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    // A null window is the screen.
    POINT from{};
    POINT to{};
    if ((hWndFrom != nullptr && !ClientOriginOf(hWndFrom, from)) ||
        (hWndTo != nullptr && !ClientOriginOf(hWndTo, to)))
        return FailWith<int>(ERROR_INVALID_WINDOW_HANDLE);
    // A null array is accepted with a count of 0; the caller then gets only the shift.
    if (lpPoints == nullptr && cPoints != 0)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    const LONG dx = from.x - to.x;
    const LONG dy = from.y - to.y;
    for (UINT i = 0; i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    SetLastError(ERROR_SUCCESS);  // a shift of 0 is not a failure
    return static_cast<int>(MAKELONG(ClampToWord(dx), ClampToWord(dy)));
}

// Picks the first visible top-level window that holds the point and is not transparent there, then
// lets DeepestAt descend into its children. When none takes the point, the desktop is the answer.
HWND WINAPI WindowFromPoint(POINT Point) {
    for (HWND window : WindowTable::Instance().TopLevelWindows()) {
        WindowFacts facts;
        RECT bounds{};
        if (!FactsOf(window, facts) || !(facts.style & WS_VISIBLE) ||
            !ScreenRectOf(window, bounds) || !HoldsPoint(bounds, Point))
            continue;
        if (IsTransparentAt(window, facts, Point))
            continue;
        return DeepestAt(window, Point);
    }
    return GetDesktopWindow();
}

// Point is in the parent's client coordinates, the ones in which a child's placement is kept, so
// no conversion is needed. Only direct children are searched, and the parent itself is returned
// when none of them holds the point.
HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point) {
    // Every child counts, hidden, disabled or transparent ones too.
    RECT client{};
    if (!GetClientRect(hWndParent, &client))
        return nullptr;
    if (!HoldsPoint(client, Point))
        return nullptr;
    for (HWND child : WindowTable::Instance().Children(hWndParent)) {
        // Stays empty if the child has gone from the table meanwhile, and an empty rectangle holds
        // no point.
        RECT placement{};
        WindowTable::Instance().With(child,
                                     [&](WindowRecord& record) { placement = record.placement; });
        if (HoldsPoint(placement, Point))
            return child;
    }
    return hWndParent;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    auto& table = WindowTable::Instance();
    WindowFacts facts;
    if (!FactsOf(hWnd, facts))
        return FailWith<HWND>(ERROR_INVALID_WINDOW_HANDLE);
    // A null result can also mean that there is no such window, so the last error is cleared to
    // let the caller tell that from a failure.
    SetLastError(ERROR_SUCCESS);
    switch (uCmd) {
        case GW_CHILD: {
            const auto children = table.Children(hWnd);
            return children.empty() ? nullptr : children.front();
        }
        case GW_OWNER:
            return facts.owner;
        case GW_ENABLEDPOPUP:
            return nullptr;
        case GW_HWNDFIRST:
        case GW_HWNDLAST:
        case GW_HWNDNEXT:
        case GW_HWNDPREV: {
            // The list runs from top to bottom. With siblings A, B, C, GW_HWNDNEXT of B is C and
            // GW_HWNDPREV is A; past either end the answer is null.
            const auto siblings = table.Siblings(hWnd);
            const auto it = std::find(siblings.begin(), siblings.end(), hWnd);
            if (it == siblings.end())
                return nullptr;
            if (uCmd == GW_HWNDFIRST)
                return siblings.front();
            if (uCmd == GW_HWNDLAST)
                return siblings.back();
            if (uCmd == GW_HWNDNEXT)
                return it + 1 != siblings.end() ? *(it + 1) : nullptr;
            return it != siblings.begin() ? *(it - 1) : nullptr;
        }
        default:
            return FailWith<HWND>(ERROR_INVALID_GW_COMMAND);
    }
}

// Null stands for the screen, whose children are the top-level windows. Other handles take
// GetWindow's path, with its error for an unknown window.
HWND WINAPI GetTopWindow(HWND hWnd) {
    if (hWnd == nullptr) {
        const auto topLevel = WindowTable::Instance().TopLevelWindows();
        return topLevel.empty() ? nullptr : topLevel.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

// The whole body is a function try block, so an exception thrown on the way, through
// PositionWindow too, ends in the boundary macro below, which is given FALSE and the error for
// this call.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags) try {
    return PositionWindow(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) try {
    // The null insertAfter has no effect, since SWP_NOZORDER leaves the order alone.
    return PositionWindow(hWnd, nullptr, X, Y, nWidth, nHeight,
                          SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
    // The length is set here, not checked: Windows since NT answers whatever it holds.
    if (lpwndpl == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    RECT placement{};
    DWORD style = 0;
    if (!WindowTable::Instance().With(hWnd, [&](WindowRecord& record) {
            placement = record.placement;
            style = record.style;
        }))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    lpwndpl->length = sizeof(WINDOWPLACEMENT);
    lpwndpl->flags = 0;
    // WS_MINIMIZE is tested before WS_MAXIMIZE, the same precedence as in SendSizeAndMove.
    lpwndpl->showCmd = (style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                       : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                               : SW_SHOWNORMAL;
    lpwndpl->ptMinPosition = POINT{-1, -1};
    lpwndpl->ptMaxPosition = POINT{-1, -1};
    // With the task bar at the bottom, work-area coordinates are screen coordinates.
    lpwndpl->rcNormalPosition = placement;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) try {
    // Unlike GetWindowPlacement, this insists on the exact length before it reads the other
    // fields.
    if (lpwndpl == nullptr || lpwndpl->length != sizeof(WINDOWPLACEMENT))
        return FailWith(ERROR_INVALID_PARAMETER);
    if (!IsWindow(hWnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    const RECT& normal = lpwndpl->rcNormalPosition;
    // The record holds edges while PositionWindow takes a size, hence the subtractions; an
    // inverted rectangle gives a negative size, which PositionWindow treats as 0.
    if (!PositionWindow(hWnd, nullptr, normal.left, normal.top, normal.right - normal.left,
                        normal.bottom - normal.top, SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    // The window is shown after it has its new place. ShowWindow's result tells whether the window
    // was visible before, not whether the call worked, so it is not checked.
    ShowWindow(hWnd, static_cast<int>(lpwndpl->showCmd));
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI SystemParametersInfoA(UINT uiAction, UINT /*uiParam*/, PVOID pvParam,
                                  UINT /*fWinIni*/) {
    // The work area is the one action answered, and pvParam must then point to a RECT. The task
    // bar's 40 pixels come off the bottom: a screen 1080 high would leave 1040.
    if (uiAction != SPI_GETWORKAREA || pvParam == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    *static_cast<RECT*>(pvParam) = RECT{0, 0, kScreenWidth, kScreenHeight - kTaskBarHeight};
    return TRUE;
}

BOOL WINAPI SetWindowContextHelpId(HWND hWnd, DWORD dwContextHelpId) {
    // The id is only kept in the window's record for GetWindowContextHelpId; no message is sent.
    if (!WindowTable::Instance().With(
            hWnd, [&](WindowRecord& record) { record.contextHelpId = dwContextHelpId; }))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    return TRUE;
}

DWORD WINAPI GetWindowContextHelpId(HWND hWnd) {
    DWORD id = 0;
    if (!WindowTable::Instance().With(hWnd,
                                      [&](WindowRecord& record) { id = record.contextHelpId; }))
        return FailWith<DWORD>(ERROR_INVALID_WINDOW_HANDLE);
    return id;
}
