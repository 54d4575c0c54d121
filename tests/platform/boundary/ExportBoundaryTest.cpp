// The export boundary: when memory runs out inside an exported function that allocates, the
// function fails the way Windows documents for it (its failure value with the last error, or
// its error number) instead of letting the shortage leave it as an exception. The test program's
// operator new fails the next allocation when a case asks for it (FailingAllocation).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "FailingAllocation.h"
#include "shlobj.h"
#include "support/TemporaryMachine.h"
#include "windows.h"

namespace {

struct Case {
    const char* name;
    // Runs the function; whether its answer is its failure value.
    std::function<bool()> fails;
};

// A full path, so that the profile functions' own allocations meet the failure (a bare name
// first asks for the Windows folder, whose own boundary would answer it).
constexpr const char* kProfile = "C:\\Windows\\boundary.ini";

class ExportBoundary : public tovex::test::MachineTest {};

// Each function is called once without a failure first, so that what it sets up once per
// process (a table, a folder) is there and the armed failure meets the call's own allocation.
TEST_F(ExportBoundary, FunctionsThatAllocateFailTheDocumentedWay) {
    ASSERT_TRUE(WritePrivateProfileStringA("Section", "Key", "value", kProfile));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Boundary", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD one = 1;
    ASSERT_EQ(
        RegSetValueExA(key, "Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
        ERROR_SUCCESS);
    WNDCLASSA windows{};
    windows.lpfnWndProc = DefWindowProcA;
    windows.lpszClassName = "BoundaryWindows";
    ASSERT_NE(RegisterClassA(&windows), 0);
    char text[MAX_PATH] = {};
    const Case lastErrorCases[] = {
        {"WritePrivateProfileStringA",
         [] { return !WritePrivateProfileStringA("Section", "Key", "other", kProfile); }},
        {"GetPrivateProfileStringA",
         [&] {
             return GetPrivateProfileStringA("Section", "Key", "", text, sizeof text, kProfile) ==
                    0;
         }},
        {"GetPrivateProfileIntA",
         [] { return GetPrivateProfileIntA("Section", "Key", 77, kProfile) == 77; }},
        {"CreateFileA",
         [] {
             return CreateFileA("created.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                nullptr) == INVALID_HANDLE_VALUE;
         }},
        {"CreateDirectoryA", [] { return !CreateDirectoryA("made", nullptr); }},
        {"GetFileAttributesA",
         [] { return GetFileAttributesA(kProfile) == INVALID_FILE_ATTRIBUTES; }},
        {"GetFullPathNameA",
         [&] { return GetFullPathNameA("relative.txt", sizeof text, text, nullptr) == 0; }},
        {"GetTempPathA", [&] { return GetTempPathA(sizeof text, text) == 0; }},
        {"LoadLibraryA", [] { return LoadLibraryA("nothing-of-that-name.dll") == nullptr; }},
        {"PostThreadMessageA",
         [] { return !PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0); }},
        {"CreateEventA", [] { return CreateEventA(nullptr, TRUE, FALSE, nullptr) == nullptr; }},
        {"CreateMutexA", [] { return CreateMutexA(nullptr, FALSE, "BoundaryMutex") == nullptr; }},
        {"CreateWindowExA",
         [] {
             return CreateWindowExA(0, "BoundaryWindows", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr) == nullptr;
         }},
        {"RegisterClassA",
         [] {
             WNDCLASSA windowClass{};
             windowClass.lpfnWndProc = DefWindowProcA;
             windowClass.lpszClassName = "BoundaryClass";
             return RegisterClassA(&windowClass) == 0;
         }},
    };
    for (const Case& entry : lastErrorCases) {
        SCOPED_TRACE(entry.name);
        SetLastError(0);
        FailNextAllocation();
        EXPECT_TRUE(entry.fails());
        EXPECT_FALSE(DisarmAllocationFailure()) << "the function allocated nothing";
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
    // The registry functions answer with their error number.
    DWORD size = sizeof text;
    HKEY opened = nullptr;
    const std::pair<const char*, std::function<LSTATUS()>> registryCases[] = {
        {"RegOpenKeyExA",
         [&] {
             return RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Boundary", 0, KEY_READ, &opened);
         }},
        {"RegQueryValueExA",
         [&] {
             return RegQueryValueExA(key, "Value", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                                     &size);
         }},
        {"RegSetValueExA",
         [&] {
             return RegSetValueExA(key, "Other", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
         }},
    };
    for (const auto& [name, call] : registryCases) {
        SCOPED_TRACE(name);
        SetLastError(0);
        FailNextAllocation();
        EXPECT_EQ(call(), ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_FALSE(DisarmAllocationFailure()) << "the function allocated nothing";
        EXPECT_EQ(GetLastError(), 0u) << "the registry leaves the last error alone";
    }
    // The shell's folder look-up answers an HRESULT.
    FailNextAllocation();
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, text), E_OUTOFMEMORY);
    EXPECT_FALSE(DisarmAllocationFailure()) << "SHGetFolderPathA allocated nothing";
    // Without a failure they work again.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Boundary", 0, KEY_READ, &opened),
              ERROR_SUCCESS);
    RegCloseKey(opened);
    RegCloseKey(key);
    EXPECT_TRUE(WritePrivateProfileStringA("Section", "Key", "again", kProfile));
}

// The window system's and the drawing functions: a shown window with a frame, its DC, and a
// memory DC with a 32-bit bitmap to draw on and to copy from.
TEST_F(ExportBoundary, WindowAndDrawingFunctionsFailTheDocumentedWay) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "BoundaryDrawing";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    const HWND window = CreateWindowExA(0, "BoundaryDrawing", "Boundary", WS_OVERLAPPEDWINDOW, 10,
                                        10, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    // A child, so that what is done to the window is done to a family of windows.
    ASSERT_NE(CreateWindowExA(0, "BoundaryDrawing", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, window,
                              nullptr, nullptr, nullptr),
              nullptr);
    const HDC windowDc = GetDC(window);
    ASSERT_NE(windowDc, nullptr);
    const HDC mono = CreateCompatibleDC(nullptr);
    ASSERT_NE(mono, nullptr);
    const HDC memory = CreateCompatibleDC(windowDc);
    ASSERT_NE(memory, nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    const HGDIOBJ previous = SelectObject(memory, section);
    const HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    ASSERT_NE(brush, nullptr);
    LOGBRUSH logBrush{BS_SOLID, RGB(1, 2, 3), 0};
    LOGFONTA logFont{};
    logFont.lfHeight = -12;
    RECT small{2, 2, 8, 8};
    RECT text{0, 0, 16, 16};
    PAINTSTRUCT paint{};
    TEXTMETRICA metrics{};
    const BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    // Painted once, then a part of the client area invalid (without erasing).
    UpdateWindow(window);
    RECT other{10, 10, 14, 14};
    ASSERT_TRUE(InvalidateRect(window, &small, FALSE));
    const Case cases[] = {
        {"InvalidateRect", [&] { return !InvalidateRect(window, &other, FALSE); }},
        {"GetUpdateRect", [&] { return !GetUpdateRect(window, &text, FALSE); }},
        {"ValidateRect", [&] { return !ValidateRect(window, &other); }},
        // A BeginPaint without its DC painted nothing: the window stays invalid.
        {"BeginPaint",
         [&] {
             const bool failed = BeginPaint(window, &paint) == nullptr;
             RECT still{};
             return failed && GetUpdateRect(window, &still, FALSE) && still.left == small.left &&
                    still.top == small.top && still.right == small.right &&
                    still.bottom == small.bottom;
         }},
        {"GetDC", [&] { return GetDC(window) == nullptr; }},
        {"GetWindowDC", [&] { return GetWindowDC(window) == nullptr; }},
        {"CreateCompatibleDC", [&] { return CreateCompatibleDC(windowDc) == nullptr; }},
        {"CreateCompatibleBitmap", [&] { return CreateCompatibleBitmap(mono, 4, 4) == nullptr; }},
        {"CreateDIBSection",
         [&] {
             return CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) == nullptr;
         }},
        // A stock object is made the first time it is asked for (nothing here asked before).
        {"GetStockObject", [] { return GetStockObject(DKGRAY_BRUSH) == nullptr; }},
        {"CreatePen", [] { return CreatePen(PS_SOLID, 1, RGB(1, 2, 3)) == nullptr; }},
        {"CreateSolidBrush", [] { return CreateSolidBrush(RGB(1, 2, 3)) == nullptr; }},
        {"CreateBrushIndirect", [&] { return CreateBrushIndirect(&logBrush) == nullptr; }},
        {"CreateFontIndirectA", [&] { return CreateFontIndirectA(&logFont) == nullptr; }},
        {"CreateFontA",
         [] {
             return CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "") ==
                    nullptr;
         }},
        {"FillRect", [&] { return FillRect(memory, &small, brush) == 0; }},
        {"SetPixel", [&] { return SetPixel(memory, 1, 1, RGB(1, 2, 3)) == CLR_INVALID; }},
        {"GetPixel", [&] { return GetPixel(memory, 1, 1) == CLR_INVALID; }},
        {"LineTo", [&] { return !LineTo(memory, 10, 10); }},
        {"Rectangle", [&] { return !Rectangle(memory, 1, 1, 9, 9); }},
        {"Ellipse", [&] { return !Ellipse(memory, 1, 1, 9, 9); }},
        {"DrawFocusRect", [&] { return !DrawFocusRect(memory, &small); }},
        {"DrawEdge", [&] { return !DrawEdge(memory, &small, EDGE_RAISED, BF_RECT); }},
        {"PatBlt", [&] { return !PatBlt(memory, 0, 0, 4, 4, PATCOPY); }},
        {"BitBlt", [&] { return !BitBlt(windowDc, 0, 0, 8, 8, memory, 0, 0, SRCCOPY); }},
        {"AlphaBlend", [&] { return !AlphaBlend(windowDc, 0, 0, 8, 8, memory, 0, 0, 8, 8, half); }},
        {"TextOutA", [&] { return !TextOutA(memory, 0, 0, "Ab", 2); }},
        {"DrawTextA", [&] { return DrawTextA(memory, "Ab", -1, &text, DT_LEFT) == 0; }},
        {"GetTextMetricsA", [&] { return !GetTextMetricsA(memory, &metrics); }},
        {"DrawMenuBar", [&] { return !DrawMenuBar(window); }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        SetLastError(0);
        FailNextAllocation();
        const bool failed = entry.fails();
        // Disarmed before anything else allocates.
        const bool allocated = !DisarmAllocationFailure();
        const DWORD error = GetLastError();
        EXPECT_TRUE(allocated) << "the function allocated nothing";
        EXPECT_TRUE(failed);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    }
    // Without a failure they work again.
    const HDC painting = BeginPaint(window, &paint);
    EXPECT_NE(painting, nullptr);
    EXPECT_TRUE(EndPaint(window, &paint));
    EXPECT_NE(FillRect(memory, &small, brush), 0);
    EXPECT_EQ(GetPixel(memory, 3, 3), RGB(10, 20, 30));
    EXPECT_NE(GetStockObject(DKGRAY_BRUSH), nullptr);
    SelectObject(memory, previous);
    DeleteObject(brush);
    DeleteObject(section);
    DeleteDC(memory);
    DeleteDC(mono);
    ReleaseDC(window, windowDc);
    DestroyWindow(window);
}

}  // namespace
