// Visibility, enabled state, position and size of headless windows. They are kept as state
// for the program to read back; nothing is drawn and no message reports the changes.
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "winerror.h"
#include "winuser.h"

using namespace tovex::platform::user;

namespace {

// Runs `action` on a window's record; false with ERROR_INVALID_WINDOW_HANDLE when it is
// not a window of this process.
template <class Action>
bool Change(HWND window, Action&& action) {
    if (WindowTable::Instance().With(window, std::forward<Action>(action)))
        return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

void Place(WindowRecord& record, int x, int y, int width, int height) {
    record.placement = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
}

}  // namespace

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    bool wasVisible = false;
    Change(hWnd, [&](WindowRecord& record) {
        wasVisible = (record.style & WS_VISIBLE) != 0;
        if (nCmdShow == SW_HIDE)
            record.style &= ~WS_VISIBLE;
        else
            record.style |= WS_VISIBLE;
    });
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    return Change(hWnd, [](WindowRecord&) {}) ? TRUE : FALSE;
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    bool wasDisabled = false;
    Change(hWnd, [&](WindowRecord& record) {
        wasDisabled = (record.style & WS_DISABLED) != 0;
        if (bEnable)
            record.style &= ~WS_DISABLED;
        else
            record.style |= WS_DISABLED;
    });
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    // Visible only when the window and every parent above it are.
    auto& table = WindowTable::Instance();
    for (HWND window = hWnd; window != nullptr;) {
        bool visible = false;
        HWND parent = nullptr;
        if (!table.With(window,
                        [&](WindowRecord& record) {
                            visible = (record.style & WS_VISIBLE) != 0;
                            parent = record.parent;
                        }) ||
            !visible)
            return FALSE;
        window = parent;
    }
    return hWnd != nullptr ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    bool enabled = false;
    WindowTable::Instance().With(
        hWnd, [&](WindowRecord& record) { enabled = (record.style & WS_DISABLED) == 0; });
    return enabled ? TRUE : FALSE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT rect{};
    HWND parent = nullptr;
    if (!Change(hWnd, [&](WindowRecord& record) {
            rect = record.placement;
            parent = record.parent;
        }))
        return FALSE;
    // A child's place is relative to its parent's client area, which here is the whole
    // parent window.
    while (parent != nullptr) {
        HWND above = nullptr;
        WindowTable::Instance().With(parent, [&](WindowRecord& record) {
            rect.left += record.placement.left;
            rect.right += record.placement.left;
            rect.top += record.placement.top;
            rect.bottom += record.placement.top;
            above = record.parent;
        });
        parent = above;
    }
    *lpRect = rect;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return Change(hWnd,
                  [&](WindowRecord& record) {
                      const RECT& place = record.placement;
                      *lpRect = RECT{0, 0, place.right - place.left, place.bottom - place.top};
                  })
               ? TRUE
               : FALSE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL /*bRepaint*/) {
    return Change(hWnd, [&](WindowRecord& record) { Place(record, X, Y, nWidth, nHeight); })
               ? TRUE
               : FALSE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND /*hWndInsertAfter*/, int X, int Y, int cx, int cy,
                         UINT uFlags) {
    return Change(hWnd,
                  [&](WindowRecord& record) {
                      const RECT old = record.placement;
                      const int x = (uFlags & SWP_NOMOVE) ? old.left : X;
                      const int y = (uFlags & SWP_NOMOVE) ? old.top : Y;
                      const int width = (uFlags & SWP_NOSIZE) ? old.right - old.left : cx;
                      const int height = (uFlags & SWP_NOSIZE) ? old.bottom - old.top : cy;
                      Place(record, x, y, width, height);
                      if (uFlags & SWP_SHOWWINDOW)
                          record.style |= WS_VISIBLE;
                      if (uFlags & SWP_HIDEWINDOW)
                          record.style &= ~WS_VISIBLE;
                  })
               ? TRUE
               : FALSE;
}

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* /*lpRect*/, BOOL /*bErase*/) {
    // Nothing is painted yet; a null window means the whole screen.
    if (hWnd == nullptr)
        return TRUE;
    return Change(hWnd, [](WindowRecord&) {}) ? TRUE : FALSE;
}
