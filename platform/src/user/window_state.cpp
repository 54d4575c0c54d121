// Visibility and enabled state of headless windows. Showing and hiding go through the
// window-position road (paint/WindowGeometry.h), which also moves and sizes windows.
#include "paint/WindowGeometry.h"
#include "system/ExportBoundary.h"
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

}  // namespace

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) try {
    // Minimised and maximised are kept as style bits (and WM_SIZE's kind); the rectangle stays.
    bool wasVisible = false;
    bool needsSize = false;
    if (hWnd == WindowTable::Instance().Desktop() || !Change(hWnd, [&](WindowRecord& record) {
            wasVisible = (record.style & WS_VISIBLE) != 0;
            needsSize = record.needsSize;
            switch (nCmdShow) {
                case SW_SHOWMINIMIZED:
                case SW_MINIMIZE:
                case SW_SHOWMINNOACTIVE:
                    record.style = (record.style & ~WS_MAXIMIZE) | WS_MINIMIZE;
                    break;
                case SW_SHOWMAXIMIZED:
                    record.style = (record.style & ~WS_MINIMIZE) | WS_MAXIMIZE;
                    break;
                case SW_SHOWNORMAL:
                case SW_RESTORE:
                    record.style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                    break;
                default:
                    break;
            }
        }))
        return FALSE;
    const bool show = nCmdShow != SW_HIDE;
    if (show != wasVisible) {
        SendMessageA(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        PositionWindow(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                           (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
    // A window hears its size and place when it is first shown.
    if (show && needsSize)
        SendSizeAndMove(hWnd, true, true);
    return wasVisible ? TRUE : FALSE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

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
