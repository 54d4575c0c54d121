// A stand-in for the monitor program in the model's tests: it notes its start (its own path and
// the number of its arguments, one line appended to the file TOVEX_MONITOR_FIXTURE_LOG names),
// shows the monitor's hidden frame window under the monitor's title, says "ready" and ends on
// WM_CLOSE.
#include <cstdio>
#include <cstdlib>

#include "windows.h"

namespace {

constexpr char kWindowTitle[] = "Vellmonwindow2E3C7E9C6ED0428aBEE1F5516CD6D397";
constexpr char kWindowClass[] = "MonitorFixtureFrame";

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** /*argv*/) {
    if (const char* log = std::getenv("TOVEX_MONITOR_FIXTURE_LOG"); log != nullptr) {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, sizeof path);
        if (FILE* file = std::fopen(log, "a"); file != nullptr) {
            std::fprintf(file, "%s|%d\n", path, argc);
            std::fclose(file);
        }
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &WindowProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassA(&windowClass) == 0)
        return 1;
    const HWND window = CreateWindowExA(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                        nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
