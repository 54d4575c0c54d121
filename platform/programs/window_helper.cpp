// A second process for the window system's cross-process tests.
//
//   window_helper window <title>         shows a top-level window of class "TovexHelperWindow"
//                                        titled <title>, prints "shown", and runs its message
//                                        loop; exits 0 once the window was destroyed (by
//                                        WM_CLOSE from anybody), 1 otherwise; prints
//                                        "device change <event>" for each WM_DEVICECHANGE
//   window_helper message-number <name>  prints the number RegisterWindowMessageA gives <name>
#include <cstdio>
#include <cstring>

#include "windows.h"

namespace {

bool windowDestroyed = false;

LRESULT CALLBACK HelperProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY:
            windowDestroyed = true;
            return 0;
        case WM_DEVICECHANGE:
            std::printf("device change %u\n", static_cast<unsigned>(wParam));
            std::fflush(stdout);
            return TRUE;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

int ShowWindowUntilClosed(const char* title) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HelperProcedure;
    windowClass.lpszClassName = "TovexHelperWindow";
    if (!RegisterClassA(&windowClass)) {
        std::fprintf(stderr, "window_helper: RegisterClassA failed (%u)\n", GetLastError());
        return 2;
    }
    HWND window = CreateWindowExA(0, "TovexHelperWindow", title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "window_helper: CreateWindowExA failed (%u)\n", GetLastError());
        return 2;
    }
    std::printf("shown\n");
    std::fflush(stdout);
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return windowDestroyed && !IsWindow(window) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "window") == 0)
        return ShowWindowUntilClosed(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "message-number") == 0) {
        std::printf("%u\n", RegisterWindowMessageA(argv[2]));
        return 0;
    }
    std::fprintf(stderr, "usage: window_helper window <title> | message-number <name>\n");
    return 2;
}
