// Scroll bars, one model for the "ScrollBar" control and a window's own bars: SetScrollInfo
// clamps the position by the page as Windows does, a thumb drag gives SB_THUMBTRACK, then
// SB_THUMBPOSITION and SB_ENDSCROLL, a held arrow repeats on the test clock (for the control and
// for a window's own bars under the mouse), Home and End give
// SB_TOP and SB_BOTTOM, ShowScrollBar and SetScrollInfo change the window's client area, and
// the control asks for WM_CTLCOLORSCROLLBAR.
#include "WindowTestMachine.h"
#include "controls/ControlTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/clock.h"
#include "tovex/ui_testing.h"
#include "tovex/wait_testing.h"

namespace {

constexpr int kBarId = 70;

struct ScrollLog {
    std::vector<std::pair<WORD, WORD>> codes;  // code and position of WM_HSCROLL/WM_VSCROLL
    int colourAsks = 0;
};
ScrollLog* scrollLog = nullptr;

LRESULT CALLBACK ScrollParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (scrollLog != nullptr) {
        if (message == WM_HSCROLL || message == WM_VSCROLL)
            scrollLog->codes.emplace_back(LOWORD(wParam), HIWORD(wParam));
        if (message == WM_CTLCOLORSCROLLBAR)
            ++scrollLog->colourAsks;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ScrollBars : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        tovex::platform::ResetUserInterface();
        scrollLog = &log_;
        parent_ = CreateTopLevel(RegisterTestClass(ScrollParent));
        ASSERT_NE(parent_, nullptr);
        ShowWindow(parent_, SW_SHOW);
        tovex::platform::MarkWindowActive(parent_);
    }

    void TearDown() override {
        DestroyWindow(parent_);
        scrollLog = nullptr;
        EXPECT_EQ(tovex::platform::InputScriptFailures(), std::vector<std::string>{});
        tovex::platform::ResetUserInterface();
        WindowMachine::TearDown();
    }

    // A horizontal bar 200 pixels long: arrows of 17, a track of 166.
    HWND MakeBar(DWORD style = SBS_HORZ) {
        HWND bar = CreateWindowExA(
            0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 17, parent_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBarId)), nullptr, nullptr);
        EXPECT_NE(bar, nullptr);
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
        SetScrollInfo(bar, SB_CTL, &info, TRUE);
        return bar;
    }

    // Steps of the script for a press held on an arrow: the clock moved (each Shift key gives
    // the bar's loop a message, so that it looks at its timer) and the codes counted.
    void QueueHeldPressChecks() {
        auto after = [this](unsigned advance, std::size_t want) {
            tovex::platform::QueueStep([advance] { tovex::platform::Clock::Advance(advance); });
            tovex::platform::QueueKey(VK_SHIFT);
            tovex::platform::QueueStep([this, advance, want] {
                EXPECT_EQ(log_.codes.size(), want) << "after " << advance << " ms more";
            });
        };
        after(199, 1);
        after(1, 2);  // the first repeat after 200 ms
        after(49, 2);
        after(1, 3);  // then one every 50 ms
    }

    HWND parent_ = nullptr;
    ScrollLog log_;
};

struct ClampCase {
    const char* title;
    SCROLLINFO set;
    int wantMin, wantMax;
    UINT wantPage;
    int wantPos;
};

constexpr UINT kAll = SIF_RANGE | SIF_PAGE | SIF_POS;
const ClampCase kClampCases[] = {
    {"a page keeps the position at most max - page + 1",
     {sizeof(SCROLLINFO), kAll, 0, 100, 10, 95, 0},
     0,
     100,
     10,
     91},
    {"without a page the position reaches max",
     {sizeof(SCROLLINFO), kAll, 0, 100, 0, 150, 0},
     0,
     100,
     0,
     100},
    {"a page larger than the range is cut to it",
     {sizeof(SCROLLINFO), kAll, 0, 100, 500, 50, 0},
     0,
     100,
     101,
     0},
    {"a position below the minimum is raised",
     {sizeof(SCROLLINFO), kAll, 10, 20, 5, -3, 0},
     10,
     20,
     5,
     10},
    {"a reversed range becomes 0-0", {sizeof(SCROLLINFO), kAll, 50, 10, 0, 30, 0}, 0, 0, 0, 0},
    {"the record without its last field is taken",
     {sizeof(SCROLLINFO) - sizeof(int), SIF_POS, 0, 0, 0, 7, 0},
     0,
     100,
     0,
     7},
};

void PrintTo(const ClampCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class ScrollClamping : public ScrollBars, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(ScrollClamping, SetScrollInfoClampsAsWindowsDoesForBothKindsOfBar) {
    const ClampCase& test = GetParam();
    HWND control = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_VERT, 0, 0, 17, 100, parent_,
                                   nullptr, nullptr, nullptr);
    HWND window = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VSCROLL, 0, 0, 100, 100, parent_,
                                  nullptr, nullptr, nullptr);
    for (auto [target, bar] : {std::pair{control, SB_CTL}, std::pair{window, SB_VERT}}) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(SetScrollInfo(target, bar, &test.set, FALSE), test.wantPos);
        SCROLLINFO got{sizeof got, SIF_ALL, -1, -1, 99, -1, -1};
        ASSERT_TRUE(GetScrollInfo(target, bar, &got));
        EXPECT_EQ(got.nMin, test.wantMin);
        EXPECT_EQ(got.nMax, test.wantMax);
        EXPECT_EQ(got.nPage, test.wantPage);
        EXPECT_EQ(got.nPos, test.wantPos);
        EXPECT_EQ(got.nTrackPos, test.wantPos);
        EXPECT_EQ(GetScrollPos(target, bar), test.wantPos);
    }
    SCROLLINFO wrongSize{sizeof(SCROLLINFO) + 4, SIF_POS, 0, 0, 0, 1, 0};
    EXPECT_EQ(SetScrollInfo(control, SB_CTL, &wrongSize, FALSE), 0);
    EXPECT_FALSE(GetScrollInfo(control, SB_CTL, &wrongSize));
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollClamping, ::testing::ValuesIn(kClampCases),
                         tovex::test::TitleName{});

TEST_F(ScrollBars, ARecordWithoutItsLastFieldGetsNoTrackPosition) {
    HWND control = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | SBS_VERT, 0, 0, 17, 100, parent_,
                                   nullptr, nullptr, nullptr);
    HWND window = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VSCROLL, 0, 0, 100, 100, parent_,
                                  nullptr, nullptr, nullptr);
    for (auto [target, bar] : {std::pair{control, SB_CTL}, std::pair{window, SB_VERT}}) {
        SCOPED_TRACE(bar);
        SCROLLINFO set{sizeof set, SIF_POS, 0, 0, 0, 7, 0};
        SetScrollInfo(target, bar, &set, FALSE);
        SCROLLINFO got{sizeof(SCROLLINFO) - sizeof(int), SIF_ALL, -1, -1, 99, -1, -1};
        ASSERT_TRUE(GetScrollInfo(target, bar, &got));
        EXPECT_EQ(got.nPos, 7);
        EXPECT_EQ(got.nTrackPos, -1);  // beyond the record the caller gave
    }
}

TEST_F(ScrollBars, AThumbDragTracksThenGivesThumbPositionAndEndScroll) {
    HWND bar = MakeBar();
    // The thumb of a page of 10 in 0..100 starts at the track's start.
    tovex::platform::QueueDrag(bar, POINT{22, 8}, POINT{102, 8});
    PumpControlMessages();
    ASSERT_GE(log_.codes.size(), 3u);
    const auto last = log_.codes.size() - 1;
    EXPECT_EQ(log_.codes[last - 2].first, SB_THUMBTRACK);
    EXPECT_EQ(log_.codes[last - 1].first, SB_THUMBPOSITION);
    EXPECT_EQ(log_.codes[last].first, SB_ENDSCROLL);
    const WORD dropped = log_.codes[last - 1].second;
    EXPECT_EQ(log_.codes[last - 2].second, dropped);
    // 80 pixels of a track of 166 - 16 for 91 positions.
    EXPECT_NEAR(dropped, 80 * 91 / 150, 2);
    // The bar's position is the program's to set: it has not moved.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
}

TEST_F(ScrollBars, AHeldArrowRepeatsOnTheTestClock) {
    tovex::platform::AutoAdvancingClock clock;
    HWND bar = MakeBar();
    // The press is served by the bar's loop until the release, as a window's own bar's is.
    QueueHeldPressChecks();
    tovex::platform::QueueClickAt(bar, POINT{195, 8});  // its release ends the press
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(195, 8));  // the right arrow
    std::vector<std::pair<WORD, WORD>> want(3, {SB_LINEDOWN, 0});
    want.emplace_back(SB_ENDSCROLL, 0);
    EXPECT_EQ(log_.codes, want);
    EXPECT_EQ(GetCapture(), nullptr);
    // Released: no more repeats.
    tovex::platform::Clock::Advance(500);
    PumpControlMessages();
    EXPECT_EQ(log_.codes.size(), want.size());
}

TEST_F(ScrollBars, KeysOfAFocusedBarAndItsColourMessage) {
    HWND bar = MakeBar(SBS_HORZ | WS_TABSTOP);
    UpdateWindow(bar);
    EXPECT_GE(log_.colourAsks, 1);
    SetFocus(bar);
    tovex::platform::QueueKey(VK_HOME);
    tovex::platform::QueueKey(VK_END);
    tovex::platform::QueueKey(VK_NEXT);
    PumpControlMessages();
    EXPECT_EQ(log_.codes, (std::vector<std::pair<WORD, WORD>>{{SB_TOP, 0},
                                                              {SB_ENDSCROLL, 0},
                                                              {SB_BOTTOM, 0},
                                                              {SB_ENDSCROLL, 0},
                                                              {SB_PAGEDOWN, 0},
                                                              {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollBars, ShowScrollBarAndTheRangeChangeTheClientArea) {
    RECT before{}, after{};
    GetClientRect(parent_, &before);
    EXPECT_TRUE(ShowScrollBar(parent_, SB_VERT, TRUE));
    GetClientRect(parent_, &after);
    EXPECT_EQ(after.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_NE(GetWindowLongA(parent_, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_TRUE(ShowScrollBar(parent_, SB_BOTH, TRUE));
    GetClientRect(parent_, &after);
    EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_TRUE(ShowScrollBar(parent_, SB_BOTH, FALSE));
    GetClientRect(parent_, &after);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    // A range with something to scroll shows the bar; a page over all of it hides it again,
    // unless SIF_DISABLENOSCROLL keeps it (disabled).
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 99, 20, 0, 0};
    SetScrollInfo(parent_, SB_VERT, &info, TRUE);
    EXPECT_NE(GetWindowLongA(parent_, GWL_STYLE) & WS_VSCROLL, 0);
    info.nPage = 100;
    SetScrollInfo(parent_, SB_VERT, &info, TRUE);
    EXPECT_EQ(GetWindowLongA(parent_, GWL_STYLE) & WS_VSCROLL, 0);
    info.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(parent_, SB_VERT, &info, TRUE);
    EXPECT_NE(GetWindowLongA(parent_, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_FALSE(EnableScrollBar(parent_, SB_VERT, ESB_DISABLE_BOTH));  // already disabled
    EXPECT_TRUE(EnableScrollBar(parent_, SB_VERT, ESB_ENABLE_BOTH));
    // The bar is drawn in the frame: its arrows in the face colour.
    const auto picture = tovex::platform::TakeWindowPicture(parent_);
    ASSERT_GT(picture.width, 0);
    RECT window{}, client{};
    GetWindowRect(parent_, &window);
    GetClientRect(parent_, &client);
    POINT origin{0, 0};
    ClientToScreen(parent_, &origin);
    const LONG x = origin.x - window.left + client.right + 2;
    const LONG y = origin.y - window.top + 2;
    EXPECT_EQ(picture.At(x, y) & 0xFFFFFF, PixelOfSystemColour(COLOR_BTNFACE));
}

// --- A window's own bars under the mouse ---

// The window's vertical bar (or with `horizontal` its horizontal one), range 0-100, page 10;
// answers a client point `along` pixels down (or across) the bar, in its middle.
class WindowBars : public ScrollBars {
protected:
    void SetUp() override {
        ScrollBars::SetUp();
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
        SetScrollInfo(parent_, SB_VERT, &info, TRUE);
        SetScrollInfo(parent_, SB_HORZ, &info, TRUE);
        GetClientRect(parent_, &client_);
        log_.codes.clear();
    }

    POINT OnBar(bool horizontal, LONG along) const {
        return horizontal ? POINT{along, client_.bottom + GetSystemMetrics(SM_CYHSCROLL) / 2}
                          : POINT{client_.right + GetSystemMetrics(SM_CXVSCROLL) / 2, along};
    }

    RECT client_{};
};

struct BarPressCase {
    const char* title;
    bool horizontal;
    int where;            // 0: the first arrow, 1: the second, 2: the page area after the thumb
    UINT disabledArrows;  // EnableScrollBar before the press
    std::vector<std::pair<WORD, WORD>> want;
    bool control = false;  // a horizontal scroll bar control in the window, not its own bar
};

const BarPressCase kBarPressCases[] = {
    {"the down arrow", false, 1, 0, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
    {"the up arrow", false, 0, 0, {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}},
    {"the page area below the thumb", false, 2, 0, {{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}},
    {"the right arrow of the horizontal bar", true, 1, 0, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
    {"a disabled arrow does nothing", false, 1, ESB_DISABLE_DOWN, {}},
    {"the control's right arrow", true, 1, 0, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}, true},
    {"a disabled arrow of the control does nothing", true, 1, ESB_DISABLE_RIGHT, {}, true},
    {"the control's other arrow still answers",
     true,
     0,
     ESB_DISABLE_RIGHT,
     {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}},
     true},
};

void PrintTo(const BarPressCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class BarPresses : public WindowBars, public ::testing::WithParamInterface<BarPressCase> {};

TEST_P(BarPresses, ToldByPartUnlessTheArrowIsDisabled) {
    const BarPressCase& test = GetParam();
    if (test.control) {
        HWND bar = MakeBar();
        if (test.disabledArrows != 0)
            EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, test.disabledArrows));
        tovex::platform::QueueClickAt(bar, POINT{test.where == 0 ? 5 : 195, 8});
        PumpControlMessages();
        EXPECT_EQ(log_.codes, test.want);
        EXPECT_EQ(GetCapture(), nullptr);
        return;
    }
    if (test.disabledArrows != 0)
        EnableScrollBar(parent_, test.horizontal ? SB_HORZ : SB_VERT, test.disabledArrows);
    const LONG length = test.horizontal ? client_.right : client_.bottom;
    const LONG along = test.where == 0 ? 5 : test.where == 1 ? length - 5 : length - 30;
    tovex::platform::QueueClickAt(parent_, OnBar(test.horizontal, along));
    PumpControlMessages();
    EXPECT_EQ(log_.codes, test.want);
    EXPECT_EQ(GetCapture(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, BarPresses, ::testing::ValuesIn(kBarPressCases),
                         tovex::test::TitleName{});

TEST_F(WindowBars, AThumbDragTracksThenGivesThumbPositionAndEndScroll) {
    const LONG arrow = GetSystemMetrics(SM_CXVSCROLL);
    tovex::platform::QueueDrag(parent_, OnBar(false, arrow + 3), OnBar(false, arrow + 63));
    PumpControlMessages();
    ASSERT_GE(log_.codes.size(), 3u);
    const auto last = log_.codes.size() - 1;
    EXPECT_EQ(log_.codes[last - 2].first, SB_THUMBTRACK);
    EXPECT_EQ(log_.codes[last - 1].first, SB_THUMBPOSITION);
    EXPECT_EQ(log_.codes[last].first, SB_ENDSCROLL);
    EXPECT_GT(log_.codes[last - 1].second, 0);
    EXPECT_EQ(log_.codes[last - 2].second, log_.codes[last - 1].second);
    // The position is the program's to set; the track position ends with the drag.
    SCROLLINFO info{sizeof info, SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(parent_, SB_VERT, &info));
    EXPECT_EQ(info.nPos, 0);
    EXPECT_EQ(info.nTrackPos, 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowBars, AHeldArrowRepeatsOnTheTestClock) {
    tovex::platform::AutoAdvancingClock clock;
    // The press is held while the script moves the clock; a click's release ends it.
    const POINT arrow = OnBar(false, client_.bottom - 5);
    QueueHeldPressChecks();
    tovex::platform::QueueClickAt(parent_, arrow);
    POINT screen = arrow;
    ClientToScreen(parent_, &screen);
    SendMessageA(parent_, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(screen.x, screen.y));
    std::vector<std::pair<WORD, WORD>> want(3, {SB_LINEDOWN, 0});
    want.emplace_back(SB_ENDSCROLL, 0);
    EXPECT_EQ(log_.codes, want);
    EXPECT_EQ(GetCapture(), nullptr);
    // Released: no more repeats.
    tovex::platform::Clock::Advance(500);
    PumpControlMessages();
    EXPECT_EQ(log_.codes.size(), want.size());
}

}  // namespace
