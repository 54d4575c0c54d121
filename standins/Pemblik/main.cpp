// Our stand-in of the maker's capture application, Pemblik.exe, which the monitor starts when a
// scanner key is pressed. It stands for an outside program and adds nothing: it appends one line
// with its start time and arguments to Pemblik.log in the user's temporary folder, shows a
// top-level window titled as the monitor expects (the key WindowNameForVellmon of section
// EventCtrl of Tovex_ScannerCtrl.ini beside the program, else "Pictoro Tovex Sorvelta", at most
// 63 characters), and ends when the window is closed (WM_CLOSE).
#include <cstdio>
#include <string>

#include "windows.h"

namespace {

constexpr char kLogFile[] = "Pemblik.log";

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return {};
    std::string folder(path, length);
    const auto separator = folder.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : folder.substr(0, separator);
}

std::string WindowTitle() {
    const std::string settings = ProgramFolder() + "\\Tovex_ScannerCtrl.ini";
    char title[64] = {};
    GetPrivateProfileStringA("EventCtrl", "WindowNameForVellmon", "Pictoro Tovex Sorvelta", title,
                             sizeof title, settings.c_str());
    return title;
}

// "<local start time> started: <arguments>" on a line of its own.
void LogStart(int argc, char** argv) {
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder)
        return;
    const std::string file = std::string(folder, length) + kLogFile;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[64] = {};
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%03d started:", now.wYear,
                  now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    std::string line = stamp;
    for (int index = 1; index < argc; ++index)
        line += std::string(" ") + argv[index];
    line += "\r\n";
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    SetFilePointer(handle, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(handle);
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
    LogStart(argc, argv);
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "PemblikMainWindow";
    if (RegisterClassA(&windowClass) == 0)
        return 1;
    const std::string title = WindowTitle();
    const HWND window = CreateWindowExA(
        0, windowClass.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
