// Painting: WM_PAINT comes after posted messages and before timers, parents before children,
// with one message for invalidations made before the queue empties; BeginPaint sends WM_NCPAINT
// and WM_ERASEBKGND (the class brush, a system colour index plus one) and clips to the update
// region and the visible part (parents' edges, WS_CLIPCHILDREN); hidden windows get no
// WM_PAINT; UpdateWindow paints at once; GetDC drawing shows in the picture; surfaces keep
// their pixels when resized and refuse sizes beyond the ceiling; pictures are written as PNG
// files, and a failed write leaves no file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "WindowTestMachine.h"
#include "tovex/drawing.h"
#include "tovex/wait_testing.h"

namespace {

using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;
using tovex::platform::SaveWindowPicture;
using tovex::platform::TakeWindowPicture;

constexpr std::uint32_t kPaintRed = 0x00FF0000;
constexpr std::uint32_t kPaintBlue = 0x000000FF;
constexpr std::uint32_t kPaintButtonFace = 0x00F0F0F0;  // COLOR_BTNFACE

struct PaintedWindow {
    HWND window;
    RECT paintRect;
    BOOL erase;
};
std::vector<PaintedWindow> paintedWindows;
std::vector<std::pair<HWND, UINT>> paintOrder;
// What each window fills its update area with (0: leaves it to the background).
std::vector<std::pair<HWND, COLORREF>> paintFills;

LRESULT CALLBACK PaintRecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT || message == WM_ERASEBKGND || message == WM_NCPAINT ||
        message == WM_TIMER || message == WM_APP)
        paintOrder.emplace_back(window, message);
    if (message == WM_PAINT) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        paintedWindows.push_back({window, paint.rcPaint, paint.fErase});
        for (const auto& [filled, colour] : paintFills) {
            if (filled == window) {
                HBRUSH brush = CreateSolidBrush(colour);
                RECT client{};
                GetClientRect(window, &client);
                FillRect(dc, &client, brush);
                DeleteObject(brush);
            }
        }
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void PumpPainting() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

class Painting : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        paintedWindows.clear();
        paintOrder.clear();
        paintFills.clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PaintRecordingProcedure;
        windowClass.hbrBackground =
            reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        className_ = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "_painting";
        windowClass.lpszClassName = className_.c_str();
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    void TearDown() override {
        for (HWND window : windows_)
            DestroyWindow(window);
        PumpPainting();
        UnregisterClassA(className_.c_str(), nullptr);
        EXPECT_EQ(tovex::platform::DrawingObjectsInUse(), 0u);  // every DC let go
        WindowMachine::TearDown();
    }
    HWND Make(DWORD style, int x, int y, int width, int height, HWND parent = nullptr,
              DWORD exStyle = 0) {
        HWND window = CreateWindowExA(exStyle, className_.c_str(), "", style, x, y, width, height,
                                      parent, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr) << "error " << GetLastError();
        if (parent == nullptr)
            windows_.push_back(window);
        return window;
    }
    std::vector<HWND> PaintOrder() const {
        std::vector<HWND> windows;
        for (const auto& [window, message] : paintOrder) {
            if (message == WM_PAINT)
                windows.push_back(window);
        }
        return windows;
    }
    std::string className_;

private:
    std::vector<HWND> windows_;
};

}  // namespace

TEST_F(Painting, AChildPaintsAfterItsParentAndInsideIt) {
    // A bordered parent: its client area is 98 x 98 at (1, 1) of its surface.
    HWND parent = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, parent);
    paintFills = {{child, RGB(255, 0, 0)}};
    PumpPainting();
    EXPECT_EQ(PaintOrder(), (std::vector<HWND>{parent, child}));
    const auto picture = TakeWindowPicture(parent);
    ASSERT_EQ(picture.width, 100);
    EXPECT_EQ(picture.At(75, 75), kPaintRed);
    EXPECT_EQ(picture.At(20, 20), kPaintButtonFace);  // the class brush, COLOR_BTNFACE + 1
    EXPECT_EQ(picture.At(99, 75), 0x00646464u);       // the border (COLOR_WINDOWFRAME) stays

    // Invalidating the child alone paints only the child.
    paintOrder.clear();
    InvalidateRect(child, nullptr, TRUE);
    PumpPainting();
    EXPECT_EQ(PaintOrder(), (std::vector<HWND>{child}));
    // The parent without WS_CLIPCHILDREN paints over its child, which then paints again.
    paintOrder.clear();
    InvalidateRect(parent, nullptr, TRUE);
    PumpPainting();
    EXPECT_EQ(PaintOrder(), (std::vector<HWND>{parent, child}));
}

TEST_F(Painting, InvalidationsBeforeTheQueueEmptiesGiveOnePaintOfTheirUnion) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    PumpPainting();
    paintedWindows.clear();
    const RECT first{10, 10, 20, 20};
    const RECT second{50, 30, 60, 40};
    InvalidateRect(window, &first, FALSE);
    InvalidateRect(window, &second, TRUE);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
    PumpPainting();
    ASSERT_EQ(paintedWindows.size(), 1u);
    EXPECT_EQ(paintedWindows[0].paintRect.left, 10);
    EXPECT_EQ(paintedWindows[0].paintRect.top, 10);
    EXPECT_EQ(paintedWindows[0].paintRect.right, 60);
    EXPECT_EQ(paintedWindows[0].paintRect.bottom, 40);
    EXPECT_FALSE(paintedWindows[0].erase);  // the class brush erased it
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
    // A rectangle outside the client area adds nothing.
    const RECT outside{300, 300, 310, 310};
    InvalidateRect(window, &outside, TRUE);
    EXPECT_FALSE(GetUpdateRect(window, &update, FALSE));
}

TEST_F(Painting, PaintComesAfterPostedMessagesAndBeforeTimers) {
    AutoAdvancingClock clock;
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    PumpPainting();
    paintOrder.clear();
    SetTimer(window, 1, 10, nullptr);
    Clock::Advance(20);
    InvalidateRect(window, nullptr, FALSE);
    PostMessageA(window, WM_APP, 0, 0);
    MSG message{};
    for (int i = 0; i < 3 && GetMessageA(&message, nullptr, 0, 0) > 0; ++i)
        DispatchMessageA(&message);
    KillTimer(window, 1);
    const std::vector<std::pair<HWND, UINT>> expected = {
        {window, WM_APP}, {window, WM_PAINT}, {window, WM_TIMER}};
    std::vector<std::pair<HWND, UINT>> seen;
    for (const auto& entry : paintOrder) {
        if (entry.second != WM_ERASEBKGND)
            seen.push_back(entry);
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(Painting, HiddenWindowsGetNoPaintAndUpdateWindowPaintsAtOnce) {
    HWND parent = Make(WS_POPUP, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent);
    InvalidateRect(parent, nullptr, TRUE);
    InvalidateRect(child, nullptr, TRUE);
    PumpPainting();
    EXPECT_TRUE(paintOrder.empty());  // the parent is hidden, and so the child
    ShowWindow(parent, SW_SHOW);
    // UpdateWindow sends WM_PAINT itself, without the message loop.
    UpdateWindow(parent);
    EXPECT_EQ(PaintOrder(), (std::vector<HWND>{parent, child}));
    paintOrder.clear();
    PumpPainting();
    EXPECT_TRUE(PaintOrder().empty());
    ShowWindow(child, SW_HIDE);
    paintOrder.clear();
    InvalidateRect(child, nullptr, TRUE);
    PumpPainting();
    const auto afterHiding = PaintOrder();
    EXPECT_EQ(std::count(afterHiding.begin(), afterHiding.end(), child), 0);
}

TEST_F(Painting, TheFrameIsPaintedBeforeTheBackground) {
    HWND window = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                       WS_EX_CONTEXTHELP);
    PumpPainting();
    std::vector<UINT> messages;
    for (const auto& [target, message] : paintOrder)
        messages.push_back(message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_PAINT, WM_NCPAINT, WM_ERASEBKGND}));
    const auto picture = TakeWindowPicture(window);
    ASSERT_EQ(picture.height, 100);
    // The caption of an inactive window, and the close box's cross in the button text colour.
    EXPECT_EQ(picture.At(20, 10), 0x00BFCDDBu);  // COLOR_INACTIVECAPTION
    bool cross = false;
    for (LONG x = 160; x < 197; ++x)
        cross = cross || picture.At(x, 14) == 0;
    EXPECT_TRUE(cross);
    EXPECT_EQ(picture.At(100, 60), kPaintButtonFace);
}

TEST_F(Painting, ClipChildrenKeepsTheParentOffItsChildren) {
    HWND parent = Make(WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, parent);
    paintFills = {{child, RGB(0, 0, 255)}};
    PumpPainting();
    paintFills = {{parent, RGB(255, 0, 0)}};
    paintOrder.clear();
    InvalidateRect(parent, nullptr, FALSE);
    PumpPainting();
    EXPECT_EQ(PaintOrder(), (std::vector<HWND>{parent}));  // the child needs nothing
    const auto picture = TakeWindowPicture(parent);
    EXPECT_EQ(picture.At(20, 20), kPaintBlue);
    EXPECT_EQ(picture.At(60, 60), kPaintRed);
    // A picture of the child is its part of the parent's.
    const auto part = TakeWindowPicture(child);
    ASSERT_EQ(part.width, 30);
    EXPECT_EQ(part.At(0, 0), kPaintBlue);
}

TEST_F(Painting, DrawingThroughGetDCShowsInThePicture) {
    HWND window = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 60, 40);
    PumpPainting();
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SetPixel(dc, 2, 3, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(dc, 2, 3), RGB(1, 2, 3));
    EXPECT_EQ(SetPixel(dc, -1, 0, RGB(1, 2, 3)), CLR_INVALID);  // the border is not the client's
    const RECT block{10, 10, 20, 20};
    EXPECT_TRUE(FillRect(dc, &block, GetSysColorBrush(COLOR_HIGHLIGHT)));
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);  // the client area: 58 x 38
    EXPECT_EQ(box.right, 58);
    EXPECT_EQ(box.bottom, 38);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 0);
    const auto picture = TakeWindowPicture(window);
    EXPECT_EQ(picture.At(3, 4), 0x00010203u);    // (2, 3) of the client at (1, 1)
    EXPECT_EQ(picture.At(15, 15), 0x000078D7u);  // COLOR_HIGHLIGHT
    // The window DC reaches the frame.
    HDC whole = GetWindowDC(window);
    EXPECT_EQ(GetPixel(whole, 0, 0), RGB(100, 100, 100));
    ReleaseDC(window, whole);
    // PatBlt and BitBlt draw in colour too.
    dc = GetDC(window);
    EXPECT_TRUE(PatBlt(dc, 0, 0, 2, 2, BLACKNESS));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
    EXPECT_TRUE(BitBlt(dc, 30, 30, 2, 2, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 31, 31), RGB(0, 0, 0));
    ReleaseDC(window, dc);
}

TEST_F(Painting, SurfacesKeepTheirPixelsAndRefuseHugeSizes) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
    paintFills = {{window, RGB(255, 0, 0)}};
    PumpPainting();
    paintFills.clear();
    SetWindowPos(window, nullptr, 0, 0, 80, 20, SWP_NOZORDER | SWP_NOMOVE | SWP_NOREDRAW);
    auto picture = TakeWindowPicture(window);
    ASSERT_EQ(picture.width, 80);
    EXPECT_EQ(picture.At(39, 19), kPaintRed);    // kept
    EXPECT_EQ(picture.At(60, 10), 0x00FFFFFFu);  // new, not painted (no redraw asked)

    // 40000 x 70000 pixels of 4 bytes are beyond the ceiling: no surface, no DC.
    SetWindowPos(window, nullptr, 0, 0, 40000, 70000, SWP_NOZORDER | SWP_NOMOVE);
    SetLastError(0);
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    SetWindowPos(window, nullptr, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOMOVE);
    HDC dc = GetDC(window);
    EXPECT_NE(dc, nullptr);
    ReleaseDC(window, dc);

    HWND gone = Make(WS_POPUP, 0, 0, 10, 10);
    DestroyWindow(gone);
    SetLastError(0);
    EXPECT_EQ(GetDC(gone), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Painting, PicturesAreWrittenAsPngFilesOrNotAtAll) {
    HWND window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 7, 5);
    paintFills = {{window, RGB(255, 0, 0)}};
    const std::filesystem::path folder = Scratch() / "pictures";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "window.png";
    ASSERT_TRUE(SaveWindowPicture(window, path.string()));
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 33u);
    const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
    EXPECT_EQ(bytes[19], 7);  // the header's width
    EXPECT_EQ(bytes[23], 5);  // and height
    EXPECT_EQ(bytes[24], 8);  // bits a sample
    EXPECT_EQ(bytes[25], 2);  // RGB
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);

    // A folder that is a file: the write fails and leaves nothing.
    const std::filesystem::path notAFolder = folder / "plain";
    std::ofstream(notAFolder) << "x";
    SetLastError(0);
    EXPECT_FALSE(SaveWindowPicture(window, (notAFolder / "window.png").string()));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2);
    SetLastError(0);
    EXPECT_FALSE(SaveWindowPicture(nullptr, path.string()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}
