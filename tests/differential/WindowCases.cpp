// Window, message and timer cases: classes registered once, windows of unknown classes,
// SendMessage answered by the window procedure, posted messages in order, destroyed windows,
// quit messages, timers, window texts, window data and registered message numbers.
#include "Win32Cases.h"

namespace {

constexpr const char* kClassName = "TovexCasesWindow";

LRESULT CALLBACK CaseProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 1)
        return static_cast<LRESULT>(wParam * 2 + 1);
    return DefWindowProcA(window, message, wParam, lParam);
}

ATOM RegisterCaseClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CaseProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass);
}

HWND CaseWindow(const char* title) {
    WNDCLASSA existing;
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kClassName, &existing))
        RegisterCaseClass();
    return CreateWindowExA(0, kClassName, title, 0, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

std::string ClassTwice() {
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    const bool first = RegisterCaseClass() != 0;
    SetLastError(0);
    const ATOM second = RegisterCaseClass();
    const DWORD error = GetLastError();
    SetLastError(0);
    HWND unknown = CreateWindowExA(0, "TovexCasesNoClass", "", 0, 0, 0, 1, 1, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    const DWORD unknownError = GetLastError();
    return Answer("first", first, "second", second, "error", error, "unknown",
                  unknown == nullptr ? "null" : "set", "error", unknownError);
}

std::string SendAnswered() {
    HWND window = CaseWindow("send");
    const LRESULT answer = SendMessageA(window, WM_USER + 1, 20, 0);
    DestroyWindow(window);
    return Answer("answer", static_cast<long long>(answer));
}

std::string PostedInOrder() {
    HWND window = CaseWindow("posted");
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    PostMessageA(window, WM_USER + 3, 1, 0);
    PostMessageA(window, WM_USER + 2, 2, 0);
    PostMessageA(window, WM_USER + 4, 3, 0);
    std::string order;
    // A filtered peek takes the matching message first.
    if (PeekMessageA(&message, window, WM_USER + 4, WM_USER + 4, PM_REMOVE))
        order += std::to_string(message.wParam) + ",";
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE))
        order += std::to_string(message.wParam) + ",";
    const BOOL empty = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
    DestroyWindow(window);
    return Answer("order", order, "empty", empty);
}

std::string DestroyedWindow() {
    HWND window = CaseWindow("destroyed");
    const BOOL destroyed = DestroyWindow(window);
    const BOOL isWindow = IsWindow(window);
    SetLastError(0);
    const BOOL posted = PostMessageA(window, WM_USER, 0, 0);
    const DWORD postError = GetLastError();
    SetLastError(0);
    const BOOL again = DestroyWindow(window);
    const DWORD againError = GetLastError();
    return Answer("destroyed", destroyed, "is_window", isWindow, "posted", posted, "error",
                  postError, "again", again, "error", againError);
}

std::string QuitMessage() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    PostQuitMessage(3);
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    return Answer("got", got, "message", message.message, "code",
                  static_cast<long long>(message.wParam));
}

std::string TimerFires() {
    HWND window = CaseWindow("timer");
    const UINT_PTR id = SetTimer(window, 7, 10, nullptr);
    MSG message{};
    BOOL got = FALSE;
    while ((got = GetMessageA(&message, window, 0, 0)) > 0 && message.message != WM_TIMER) {
    }
    const BOOL killed = KillTimer(window, 7);
    SetLastError(0);
    const BOOL again = KillTimer(window, 7);
    const DWORD againError = GetLastError();
    DestroyWindow(window);
    return Answer("id", static_cast<long long>(id), "message", message.message, "wparam",
                  static_cast<long long>(message.wParam), "killed", killed, "again", again, "error",
                  againError);
}

std::string WindowText() {
    HWND window = CaseWindow("first title");
    SetWindowTextA(window, "a longer title");
    const int length = GetWindowTextLengthA(window);
    char small[6] = "#####";
    const int copied = GetWindowTextA(window, small, sizeof small);
    HWND found = FindWindowA(kClassName, "a longer title");
    HWND byTitle = FindWindowA(nullptr, "a longer title");
    HWND missing = FindWindowA(nullptr, "no window has this title");
    const bool same = found == window && byTitle == window;
    DestroyWindow(window);
    return Answer("length", length, "copied", copied, "text", small, "found", same, "missing",
                  missing == nullptr ? "null" : "set");
}

std::string WindowData() {
    HWND window = CaseWindow("data");
    const LONG_PTR first = SetWindowLongPtrA(window, GWLP_USERDATA, 0x1234);
    const LONG_PTR second = SetWindowLongPtrA(window, GWLP_USERDATA, 0x5678);
    const LONG_PTR read = GetWindowLongPtrA(window, GWLP_USERDATA);
    DestroyWindow(window);
    return Answer("first", static_cast<long long>(first), "second", static_cast<long long>(second),
                  "read", static_cast<long long>(read));
}

std::string RegisteredMessages() {
    const UINT first = RegisterWindowMessageA("TovexCasesMessage");
    const UINT again = RegisterWindowMessageA("tovexcasesmessage");
    return Answer("in_range", first >= 0xC000 && first <= 0xFFFF, "same", first == again);
}

}  // namespace

std::vector<Win32Case> WindowCases() {
    return {
        {"windows.class_twice", ClassTwice},
        {"windows.send_answered", SendAnswered},
        {"windows.posted_in_order", PostedInOrder},
        {"windows.destroyed_window", DestroyedWindow},
        {"windows.quit_message", QuitMessage},
        {"windows.timer_fires", TimerFires},
        {"windows.window_text", WindowText},
        {"windows.window_data", WindowData},
        {"windows.registered_messages", RegisteredMessages},
    };
}
