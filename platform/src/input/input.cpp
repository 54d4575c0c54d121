// Activation, keyboard focus, key states, mouse capture, cursors and system metrics without a
// screen. Nothing is active until one of our windows is made so; keys are up unless input or a
// test holds them down; the cursor is accepted and remembered; the metrics describe one
// 1920 x 1080 screen at 96 dots per inch with Windows' usual frame sizes.
#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include "input/InputDelivery.h"
#include "input/InputState.h"
#include "system/CallFailure.h"
#include "user/Screen.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "tovex/ui_testing.h"
#include "winerror.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::user;

namespace {

// The window's thread and its top-level window; false when it is not a window here.
bool Describe(HWND window, DWORD& threadId, HWND& topLevel) {
    auto& table = WindowTable::Instance();
    if (window == table.Desktop() || !table.Exists(window))
        return false;
    topLevel = window;
    for (;;) {
        HWND parent = nullptr;
        table.With(topLevel, [&](WindowRecord& record) {
            parent = record.parent;
            threadId = record.threadId;
        });
        if (parent == nullptr)
            return true;
        topLevel = parent;
    }
}

// The top-level window of a window of the calling thread, the only windows activation and
// focus may go to; ERROR_SUCCESS, or the error for any other window.
DWORD OwnTopLevel(HWND window, HWND& topLevel) {
    DWORD threadId = 0;
    if (!Describe(window, threadId, topLevel))
        return ERROR_INVALID_WINDOW_HANDLE;
    return threadId == GetCurrentThreadId() ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Cursors are tokens: one distinct value per standard cursor.
constexpr UINT_PTR kCursorBase = 0x00060000;

std::atomic<HCURSOR> currentCursor{nullptr};

constexpr std::array<std::pair<int, int>, 37> kMetrics = {{
    {SM_CXSCREEN, kScreenWidth},
    {SM_CYSCREEN, kScreenHeight},
    {SM_CXVSCROLL, 17},
    {SM_CYHSCROLL, 17},
    {SM_CYCAPTION, 23},
    {SM_CXBORDER, 1},
    {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3},
    {SM_CYDLGFRAME, 3},
    {SM_CYVTHUMB, 17},
    {SM_CXHTHUMB, 17},
    {SM_CXICON, 32},
    {SM_CYICON, 32},
    {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},
    {SM_CYMENU, 20},
    {SM_CXFULLSCREEN, kScreenWidth},
    {SM_CYFULLSCREEN, kScreenHeight - 23},
    {SM_MOUSEPRESENT, 1},
    {SM_CYVSCROLL, 17},
    {SM_CXHSCROLL, 17},
    {SM_CXMIN, 136},
    {SM_CYMIN, 39},
    {SM_CXSIZE, 36},
    {SM_CYSIZE, 22},
    {SM_CXFRAME, 4},
    {SM_CYFRAME, 4},
    {SM_CXDOUBLECLK, 4},
    {SM_CYDOUBLECLK, 4},
    {SM_CXEDGE, 2},
    {SM_CYEDGE, 2},
    {SM_CXSMICON, 16},
    {SM_CYSMICON, 16},
    {SM_CXVIRTUALSCREEN, kScreenWidth},
    {SM_CYVIRTUALSCREEN, kScreenHeight},
    {SM_CMONITORS, 1},
    {SM_CXPADDEDBORDER, 4},
}};

}  // namespace

HWND WINAPI GetActiveWindow(void) {
    return InputState::Instance().Active();
}

HWND WINAPI GetForegroundWindow(void) {
    return InputState::Instance().Active();
}

HWND WINAPI GetFocus(void) {
    return InputState::Instance().Focus();
}

// Activation and focus are for the calling thread's own windows, as on Windows.
HWND WINAPI SetActiveWindow(HWND hWnd) {
    HWND topLevel = nullptr;
    if (const DWORD error = OwnTopLevel(hWnd, topLevel); error != ERROR_SUCCESS)
        return FailWith<HWND>(error);
    return ActivateWindow(topLevel, WA_ACTIVE);
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    DWORD threadId = 0;
    HWND topLevel = nullptr;
    if (!Describe(hWnd, threadId, topLevel))
        return FALSE;  // another process's window cannot be brought forward from here
    ActivateWindow(topLevel, WA_ACTIVE);
    return TRUE;
}

// WM_KILLFOCUS to the window losing the focus, then WM_SETFOCUS to the one getting it; its
// top-level window is activated first.
HWND WINAPI SetFocus(HWND hWnd) {
    if (hWnd == nullptr)
        return MoveFocus(nullptr);
    HWND topLevel = nullptr;
    if (const DWORD error = OwnTopLevel(hWnd, topLevel); error != ERROR_SUCCESS)
        return FailWith<HWND>(error);
    HWND previous = InputState::Instance().Focus();
    ActivateWindow(topLevel, WA_ACTIVE);
    MoveFocus(hWnd);
    return previous;
}

SHORT WINAPI GetKeyState(int nVirtKey) {
    return InputState::Instance().KeyState(nVirtKey);
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
    return InputState::Instance().AsyncKeyState(vKey);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE /*hInstance*/, LPCSTR lpCursorName) {
    // A named cursor resource of a module gets the arrow's token.
    const UINT_PTR id = IS_INTRESOURCE(lpCursorName) ? reinterpret_cast<UINT_PTR>(lpCursorName)
                                                     : reinterpret_cast<UINT_PTR>(IDC_ARROW);
    return reinterpret_cast<HCURSOR>(kCursorBase + id);
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
    return currentCursor.exchange(hCursor);
}

HCURSOR WINAPI GetCursor(void) {
    return currentCursor.load();
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
    if (lpPoint == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    *lpPoint = InputState::Instance().Pointer();
    return TRUE;
}

// The mouse goes to the capture window wherever the pointer is, until it is released; the
// window losing the capture hears of it (WM_CAPTURECHANGED).
HWND WINAPI SetCapture(HWND hWnd) {
    HWND topLevel = nullptr;
    if (hWnd != nullptr && OwnTopLevel(hWnd, topLevel) != ERROR_SUCCESS)
        return nullptr;
    HWND previous = InputState::Instance().SetCapture(hWnd);
    if (previous != nullptr && previous != hWnd && IsWindow(previous))
        SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return previous;
}

BOOL WINAPI ReleaseCapture(void) {
    HWND previous = InputState::Instance().SetCapture(nullptr);
    if (previous != nullptr && IsWindow(previous))
        SendMessageA(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture(void) {
    return InputState::Instance().Capture();
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
    if (lpEventTrack == nullptr || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT))
        return FailWith(ERROR_INVALID_PARAMETER);
    if ((lpEventTrack->dwFlags & TME_LEAVE) == 0)
        return TRUE;  // hover tracking is not offered
    if (!IsWindow(lpEventTrack->hwndTrack))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    auto& state = InputState::Instance();
    if (lpEventTrack->dwFlags & TME_CANCEL) {
        if (state.MouseTracked() == lpEventTrack->hwndTrack)
            state.SetMouseTracked(nullptr);
        return TRUE;
    }
    // A pointer already outside the window's client area leaves it at once.
    POINT pointer = state.Pointer();
    if (WindowFromPoint(pointer) != lpEventTrack->hwndTrack) {
        PostMessageA(lpEventTrack->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    state.SetMouseTracked(lpEventTrack->hwndTrack);
    return TRUE;
}

UINT WINAPI GetDoubleClickTime(void) {
    return 500;
}

int WINAPI GetSystemMetrics(int nIndex) {
    auto it = std::find_if(kMetrics.begin(), kMetrics.end(),
                           [nIndex](const auto& metric) { return metric.first == nIndex; });
    return it != kMetrics.end() ? it->second : 0;
}

namespace tovex::platform {

void SetKeyPressed(int virtualKey, bool pressed) {
    InputState::Instance().SetKey(virtualKey, pressed);
}

void MarkWindowActive(HWND window) {
    auto& state = InputState::Instance();
    state.SetActive(window);
    state.SetFocus(window);
}

}  // namespace tovex::platform
