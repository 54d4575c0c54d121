// Activation, keyboard focus, key states, cursors and system metrics without a screen.
// Nothing is active until one of our windows is made so; keys are up unless a test holds
// them down; the cursor is accepted and remembered; the metrics describe one 1920 x 1080
// screen at 96 dots per inch with Windows' usual frame sizes.
#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include "system/CallFailure.h"
#include "user/InputState.h"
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
    return InputState::Instance().SetActive(topLevel);
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    DWORD threadId = 0;
    HWND topLevel = nullptr;
    if (!Describe(hWnd, threadId, topLevel))
        return FALSE;  // another process's window cannot be brought forward from here
    InputState::Instance().SetActive(topLevel);
    return TRUE;
}

HWND WINAPI SetFocus(HWND hWnd) {
    auto& state = InputState::Instance();
    if (hWnd == nullptr)
        return state.SetFocus(nullptr);
    HWND topLevel = nullptr;
    if (const DWORD error = OwnTopLevel(hWnd, topLevel); error != ERROR_SUCCESS)
        return FailWith<HWND>(error);
    state.SetActive(topLevel);
    return state.SetFocus(hWnd);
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
