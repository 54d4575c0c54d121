// Window geometry: frames for each style give the client area that AdjustWindowRectEx takes
// away, points map between nested windows and the screen, SetWindowPos keeps the z-order for
// each insert-after kind and honours what WM_WINDOWPOSCHANGING changes, WM_SIZE and WM_MOVE
// come with a window's first show and its moves (16-bit values clamped), the window at a point
// is found as Windows finds it, the default hit test names the frame's parts, and placement
// records, the work area, the system colours and context help ids are kept.
#include <vector>

#include "WindowTestMachine.h"
#include "support/ParameterNames.h"

namespace {

// Creates windows through the API and checks both what the calls return and which messages the
// windows received. GeometryProcedure logs each message in `geometrySeen` before answering it, and
// the two lookup helpers read that log by window and message. The log and the two switches that
// change the procedure's answers are globals shared by all windows of the class, so SetUp resets
// them, and tests clear the log just before a step they want to observe. Windows made without a
// parent are destroyed in TearDown and take their children with them.
struct GeometrySeen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Entries are in order of arrival. For messages such as WM_WINDOWPOSCHANGING the stored lParam is
// a pointer that was good only while the message was handled, so it must not be followed later.
std::vector<GeometrySeen> geometrySeen;
// What the procedure does to WM_WINDOWPOSCHANGING: a width to force (0: nothing).
int geometryForcedWidth = 0;
// Windows that answer WM_NCHITTEST with HTTRANSPARENT.
std::vector<HWND> geometryTransparent;

LRESULT CALLBACK GeometryProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Logging comes before the default handling, because DefWindowProcA can send further messages
    // from inside this call. An outer message is therefore listed before those it causes.
    geometrySeen.push_back({window, message, wParam, lParam});
    if (message == WM_WINDOWPOSCHANGING && geometryForcedWidth != 0) {
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        position->cx = geometryForcedWidth;
        // Without clearing SWP_NOSIZE, the forced width would be ignored whenever the caller had
        // asked for a move alone.
        position->flags &= ~static_cast<UINT>(SWP_NOSIZE);
    }
    // HTTRANSPARENT tells the search for the window at a point to go on to the window underneath,
    // so a test can make a chosen window invisible to hit testing.
    if (message == WM_NCHITTEST && std::find(geometryTransparent.begin(), geometryTransparent.end(),
                                             window) != geometryTransparent.end())
        return HTTRANSPARENT;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Keeps the order and any repeats of the wanted messages, so comparing the result with a list
// checks the sequence and also that nothing came twice.
std::vector<UINT> GeometryMessagesOf(HWND window, const std::vector<UINT>& wanted) {
    std::vector<UINT> list;
    for (const GeometrySeen& entry : geometrySeen) {
        if (entry.window == window &&
            std::find(wanted.begin(), wanted.end(), entry.message) != wanted.end())
            list.push_back(entry.message);
    }
    return list;
}

// Searches from the newest entry backwards and returns null if there is none. The pointer leads
// into the log, so it is good only until another message is recorded or the log is cleared.
const GeometrySeen* LastSeen(HWND window, UINT message) {
    for (auto it = geometrySeen.rbegin(); it != geometrySeen.rend(); ++it) {
        if (it->window == window && it->message == message)
            return &*it;
    }
    return nullptr;
}

class Geometry : public WindowMachine {
protected:
    // The base class goes first because registering the window class needs the machine to be up.
    // The globals outlive each test, so they are reset here to keep one test's switches from
    // affecting the next.
    void SetUp() override {
        WindowMachine::SetUp();
        geometrySeen.clear();
        geometryForcedWidth = 0;
        geometryTransparent.clear();
        className_ = RegisterTestClass(GeometryProcedure);
    }
    // Windows are destroyed while the machine still exists, so this has to come before the base
    // class's TearDown.
    void TearDown() override {
        for (HWND window : windows_)
            DestroyWindow(window);
        WindowMachine::TearDown();
    }
    HWND Make(DWORD exStyle, DWORD style, int x, int y, int width, int height,
              HWND parent = nullptr, int id = 0) {
        // For a child window the menu argument carries its id, which is why an integer is cast to
        // HMENU.
        HWND window =
            CreateWindowExA(exStyle, className_.c_str(), "", style, x, y, width, height, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(window, nullptr) << "error " << GetLastError();
        // A window with a parent is not recorded, since destroying the parent destroys it too and
        // recording it would lead to a second DestroyWindow on a dead handle.
        if (parent == nullptr)
            windows_.push_back(window);
        return window;
    }
    std::string className_;

private:
    std::vector<HWND> windows_;
};

struct FrameCase {
    const char* title;
    DWORD style;
    DWORD exStyle;
    RECT insets;      // client area inside the window: left, top, right, bottom
    RECT scrollBars;  // the part of the insets that is scroll bars
};

class Frames : public Geometry, public ::testing::WithParamInterface<FrameCase> {};

}  // namespace

TEST_P(Frames, ClientAreaIsWhatAdjustWindowRectExAddsBack) {
    const FrameCase& test = GetParam();
    HWND window = Make(test.exStyle, test.style, 100, 50, 300, 200);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    const RECT& in = test.insets;
    // With a caption the insets are {3, 26, 3, 3}, so the client area of a 300 x 200 window is 294
    // x 171 and starts at (103, 76) on the screen.
    EXPECT_EQ(client.right, 300 - in.left - in.right);
    EXPECT_EQ(client.bottom, 200 - in.top - in.bottom);
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(window, &origin));
    EXPECT_EQ(origin.x, 100 + in.left);
    EXPECT_EQ(origin.y, 50 + in.top);

    // AdjustWindowRectEx leaves scroll bars out, as Windows' does.
    RECT adjusted{origin.x, origin.y, origin.x + client.right + test.scrollBars.right,
                  origin.y + client.bottom + test.scrollBars.bottom};
    // The styles are read back from the window because creation can change them: an overlapped
    // window made with style 0 gets a caption, and adjusting with the 0 that was passed in would
    // miss it.
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    ASSERT_TRUE(AdjustWindowRectEx(&adjusted, style, FALSE, exStyle));
    RECT bounds{};
    ASSERT_TRUE(GetWindowRect(window, &bounds));
    // With a client edge and a vertical scroll bar, the client area spans 102 to 381. Adding the
    // bar's 17 gives 398, and the edge of 2 on each side gives 100 to 400, the window's own
    // bounds.
    EXPECT_EQ(adjusted.left, bounds.left);
    EXPECT_EQ(adjusted.top, bounds.top);
    EXPECT_EQ(adjusted.right, bounds.right);
    EXPECT_EQ(adjusted.bottom, bounds.bottom);
}

// The top inset exceeds the side ones by 23 wherever there is a caption: 26 - 3 and 31 - 8. A
// scroll bar adds 17 to its side only, so the right inset is 1 + 17 = 18 with a border and 2 + 17
// = 19 with a client edge.
INSTANTIATE_TEST_SUITE_P(
    Styles, Frames,
    ::testing::Values(
        FrameCase{
            "caption and system menu", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {3, 26, 3, 3}, {}},
        FrameCase{"overlapped window", WS_OVERLAPPEDWINDOW, 0, {8, 31, 8, 8}, {}},
        FrameCase{"overlapped without styles gets a caption", 0, 0, {3, 26, 3, 3}, {}},
        FrameCase{
            "modal dialog frame", WS_POPUP | WS_SYSMENU, WS_EX_DLGMODALFRAME, {3, 3, 3, 3}, {}},
        FrameCase{"modal dialog frame with caption",
                  WS_POPUP | WS_CAPTION,
                  WS_EX_DLGMODALFRAME,
                  {3, 26, 3, 3},
                  {}},
        FrameCase{"thin border", WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}, {}},
        FrameCase{"client edge", WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 2, 2}, {}},
        FrameCase{"border and both scroll bars",
                  WS_POPUP | WS_BORDER | WS_VSCROLL | WS_HSCROLL,
                  0,
                  {1, 1, 18, 18},
                  {0, 0, 17, 17}},
        FrameCase{"client edge and a vertical scroll bar",
                  WS_POPUP | WS_VSCROLL,
                  WS_EX_CLIENTEDGE,
                  {2, 2, 19, 2},
                  {0, 0, 17, 0}},
        FrameCase{"no frame", WS_POPUP, 0, {0, 0, 0, 0}, {}}),
    tovex::test::TitleName{});

TEST_F(Geometry, PointsMapBetweenNestedWindowsAndTheScreen) {
    HWND top = Make(0, WS_POPUP | WS_CAPTION, 10, 20, 400, 300);  // client at (13, 46)
    // Each level has a different frame, 3 and 26 for the caption, 2 for the client edge and 1 for
    // the border, so leaving one out of the sum gives a wrong position.
    HWND child = Make(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE, 5, 7, 200, 100, top, 1);
    HWND inner = Make(0, WS_CHILD | WS_BORDER | WS_VISIBLE, 3, 4, 50, 40, child, 2);
    RECT bounds{};
    ASSERT_TRUE(GetWindowRect(inner, &bounds));
    // 13 + 5 + 2 + 3 and 46 + 7 + 2 + 4.
    EXPECT_EQ(bounds.left, 23);
    EXPECT_EQ(bounds.top, 59);
    POINT point{1, 1};
    ASSERT_TRUE(ClientToScreen(inner, &point));
    // The border of 1 and the point's own 1 are added to the window's corner: 23 + 2 = 25 and 59 +
    // 2 = 61. Seen from the top window's client area at (13, 46), that is (12, 15).
    EXPECT_EQ(point.x, 25);
    EXPECT_EQ(point.y, 61);
    ASSERT_TRUE(ScreenToClient(top, &point));
    EXPECT_EQ(point.x, 12);
    EXPECT_EQ(point.y, 15);

    POINT points[2] = {{0, 0}, {10, 20}};
    // The return value packs the shift applied to each point, x in the low word and y in the high
    // word. The inner client area starts at (24, 60) and the top one at (13, 46), so the shift is
    // (11, 14) and the point (10, 20) becomes (21, 34).
    const int shift = MapWindowPoints(inner, top, points, 2);
    EXPECT_EQ(LOWORD(shift), 11);
    EXPECT_EQ(HIWORD(shift), 14);
    EXPECT_EQ(points[1].x, 21);
    EXPECT_EQ(points[1].y, 34);
    // Back from the screen (a null window) into the inner window.
    POINT screen{25, 61};
    MapWindowPoints(nullptr, inner, &screen, 1);
    EXPECT_EQ(screen.x, 1);
    EXPECT_EQ(screen.y, 1);
    SetLastError(0);
    EXPECT_FALSE(ClientToScreen(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF0002)), &point));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Geometry, SetWindowPosKeepsTheZOrderOfEachInsertAfterKind) {
    HWND parent = Make(0, WS_POPUP, 0, 0, 100, 100);
    HWND a = Make(0, WS_CHILD, 0, 0, 10, 10, parent, 1);
    HWND b = Make(0, WS_CHILD, 0, 0, 10, 10, parent, 2);
    HWND c = Make(0, WS_CHILD, 0, 0, 10, 10, parent, 3);
    // GW_CHILD gives the topmost child and GW_HWNDNEXT the one below it, so the list reads from
    // top to bottom. The children are not visible, which does not matter to the z-order.
    const auto order = [&] {
        std::vector<HWND> list;
        for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT))
            list.push_back(child);
        return list;
    };
    // New children go to the bottom: template order.
    EXPECT_EQ(order(), (std::vector<HWND>{a, b, c}));
    struct Case {
        const char* what;
        HWND window;
        HWND after;
        std::vector<HWND> expected;
    };
    // The cases build on each other, each starting from the order the one before it left, so they
    // cannot be rearranged. For example, "below the last" starts from a, c, b and moves a under b,
    // giving c, b, a.
    const std::vector<Case> cases = {
        {"to the top", c, HWND_TOP, {c, a, b}}, {"to the bottom", c, HWND_BOTTOM, {a, b, c}},
        {"below a sibling", c, a, {a, c, b}},   {"below the last", a, b, {c, b, a}},
        {"after itself", a, a, {c, b, a}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ASSERT_TRUE(SetWindowPos(test.window, test.after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
        EXPECT_EQ(order(), test.expected);
    }
    EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDLAST), a);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), c);
    // A child window has a parent but no owner, so the answer is null even though the window was
    // created under another one.
    EXPECT_EQ(GetWindow(a, GW_OWNER), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetWindow(a, 99), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_GW_COMMAND));
    // SWP_NOZORDER leaves it alone.
    ASSERT_TRUE(SetWindowPos(a, HWND_TOP, 1, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(order(), (std::vector<HWND>{c, b, a}));
}

TEST_F(Geometry, TopmostWindowsStayAboveTheOthers) {
    HWND first = Make(0, WS_POPUP, 0, 0, 10, 10);
    HWND second = Make(0, WS_POPUP, 0, 0, 10, 10);
    // Without WS_CHILD, the window passed as parent becomes the owner. The window is destroyed
    // again at once so that it takes no part in the order checks below.
    HWND owned = CreateWindowExA(0, className_.c_str(), "", WS_POPUP, 0, 0, 10, 10, first, nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), first);
    DestroyWindow(owned);
    // Walks down from `upper` and succeeds if it meets `lower`, so other windows may lie between
    // the two without affecting the answer.
    const auto above = [](HWND upper, HWND lower) {
        for (HWND window = GetWindow(upper, GW_HWNDNEXT); window != nullptr;
             window = GetWindow(window, GW_HWNDNEXT)) {
            if (window == lower)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(above(second, first));  // newest on top
    ASSERT_TRUE(SetWindowPos(first, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(above(first, second));
    EXPECT_NE(GetWindowLongA(first, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // A new window and HWND_TOP stay below the topmost one.
    HWND third = Make(0, WS_POPUP, 0, 0, 10, 10);
    EXPECT_TRUE(above(first, third));
    // HWND_TOP raises a normal window only as far as the topmost ones allow. The order becomes
    // first, second, third.
    ASSERT_TRUE(SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(above(first, second));
    EXPECT_TRUE(above(second, third));
    // This clears the topmost style and places the window above the other normal ones, so `first`
    // stays over `second` although it has lost its special rank.
    ASSERT_TRUE(SetWindowPos(first, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetWindowLongA(first, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_TRUE(above(first, second));  // the top of the others
    SetLastError(0);
    EXPECT_FALSE(SetWindowPos(first, reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF0002)), 0,
                              0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Geometry, WindowPosChangingIsHonouredAndSizeAndMoveFollow) {
    HWND window = Make(0, WS_POPUP | WS_BORDER, 10, 10, 100, 80);
    // Created hidden: no WM_SIZE yet; the first show brings it and WM_MOVE.
    EXPECT_TRUE(GeometryMessagesOf(window, {WM_SIZE, WM_MOVE}).empty());
    geometrySeen.clear();
    ShowWindow(window, SW_SHOW);
    EXPECT_EQ(GeometryMessagesOf(window, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                                          WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE,
                                 WM_MOVE}));
    ASSERT_NE(LastSeen(window, WM_SIZE), nullptr);
    // The border takes 1 from each side, so the 100 x 80 window at (10, 10) reports a client area
    // of 98 x 78 at (11, 11). Both messages speak of the client area and not of the window.
    EXPECT_EQ(LastSeen(window, WM_SIZE)->lParam, MAKELPARAM(98, 78));
    EXPECT_EQ(LastSeen(window, WM_MOVE)->lParam, MAKELPARAM(11, 11));
    geometrySeen.clear();
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(geometrySeen.empty());  // already shown

    // The procedure widens the window to 150 while it is being moved and sized.
    geometryForcedWidth = 150;
    ASSERT_TRUE(SetWindowPos(window, nullptr, 20, 30, 60, 60, SWP_NOZORDER));
    // The switch is turned off at once, or the later moves in this test would also be forced to a
    // width of 150.
    geometryForcedWidth = 0;
    RECT bounds{};
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 150);
    EXPECT_EQ(bounds.bottom - bounds.top, 60);
    // Here WM_MOVE comes before WM_SIZE, while the first show above brings them the other way
    // round. Comparing whole lists fixes both orders.
    EXPECT_EQ(GeometryMessagesOf(window, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED,
                                          WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE,
                                 WM_SIZE}));
    EXPECT_EQ(LastSeen(window, WM_SIZE)->wParam, static_cast<WPARAM>(SIZE_RESTORED));
    // The size follows the procedure's answer and not the 60 that was asked for: 150 - 2 = 148
    // wide and 60 - 2 = 58 high.
    EXPECT_EQ(LastSeen(window, WM_SIZE)->lParam, MAKELPARAM(148, 58));

    // A move alone: no WM_NCCALCSIZE and no WM_SIZE.
    geometrySeen.clear();
    // Width, height and y repeat the present values and only x changes, from 20 to 40, so this
    // counts as a pure move although a size is passed.
    ASSERT_TRUE(MoveWindow(window, 40, 30, 150, 60, TRUE));
    EXPECT_EQ(GeometryMessagesOf(window, {WM_NCCALCSIZE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_MOVE}));
    // SWP_NOSENDCHANGING skips the question.
    geometrySeen.clear();
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOSENDCHANGING));
    EXPECT_TRUE(GeometryMessagesOf(window, {WM_WINDOWPOSCHANGING}).empty());
}

TEST_F(Geometry, SixteenBitCoordinatesAreClampedNotWrapped) {
    HWND window = Make(0, WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    ASSERT_TRUE(SetWindowPos(window, nullptr, -40000, 50000, 40000, 70000, SWP_NOZORDER));
    // The window was created visible, so an earlier WM_SIZE may be in the log; taking the newest
    // entry gives the one caused by the call above.
    const GeometrySeen* size = LastSeen(window, WM_SIZE);
    const GeometrySeen* move = LastSeen(window, WM_MOVE);
    ASSERT_NE(size, nullptr);
    ASSERT_NE(move, nullptr);
    // Cutting to 16 bits would turn a height of 70000 into 4464. Clamping gives 32767, the largest
    // signed 16-bit value, for both the width and the height.
    EXPECT_EQ(LOWORD(size->lParam), 32767);
    EXPECT_EQ(HIWORD(size->lParam), 32767);
    // LOWORD is unsigned, so the position has to be cast to SHORT before it can be compared with a
    // negative number.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(move->lParam)), -32768);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(move->lParam)), 32767);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 40000);  // the window itself keeps its size
}

TEST_F(Geometry, TheWindowAtAPointIsFoundAsWindowsFindsIt) {
    HWND top = Make(0, WS_POPUP | WS_VISIBLE, 500, 500, 200, 200);
    HWND lower = Make(0, WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, 1);
    HWND upper = Make(0, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 2);
    HWND hidden = Make(0, WS_CHILD, 150, 150, 40, 40, top, 3);
    // New children go below their siblings, so `upper` has to be raised before it covers the
    // corner it shares with `lower`.
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(POINT{510, 510}), upper);
    geometryTransparent = {upper};  // as a static without SS_NOTIFY answers
    EXPECT_EQ(WindowFromPoint(POINT{510, 510}), lower);
    geometryTransparent.clear();
    EnableWindow(upper, FALSE);
    // The disabled child still covers the point: the search ends there and gives the parent, and
    // does not go on to `lower` as it did for the transparent window.
    EXPECT_EQ(WindowFromPoint(POINT{510, 510}), top);  // a disabled child gives its parent
    // This is (60, 60) inside the parent, beyond the 50 x 50 window but still within the 100 x 100
    // one.
    EXPECT_EQ(WindowFromPoint(POINT{560, 560}), lower);
    EXPECT_EQ(WindowFromPoint(POINT{660, 660}), top);  // the hidden child is passed over
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), GetDesktopWindow());

    // ChildWindowFromPoint takes every child, in client coordinates, and NULL outside.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{160, 160}), hidden);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{10, 10}), upper);
    // (120, 10) lies in the parent's client area but in no child, so the parent itself is the
    // answer. (300, 10) is outside its width of 200 and gives null.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{120, 10}), top);
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{300, 10}), nullptr);
}

TEST_F(Geometry, TheDefaultHitTestNamesThePartsOfTheFrame) {
    // Client area at (103, 126), 194 x 171 less a vertical scroll bar of 17.
    HWND window = Make(WS_EX_CONTEXTHELP, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VSCROLL, 100, 100,
                       200, 200);
    struct Case {
        const char* what;
        POINT screen;
        LRESULT expected;
    };
    // The points follow from the frame: x = 101 lies in the border between 100 and 103, y = 110 in
    // the caption above 126, and the scroll bar covers 280 to 297, so x = 290 falls on it. At y =
    // 110 the same x names the close box.
    const std::vector<Case> cases = {
        {"client", {150, 200}, HTCLIENT},   {"caption", {120, 110}, HTCAPTION},
        {"close box", {290, 110}, HTCLOSE}, {"help box", {250, 110}, HTHELP},
        {"border", {101, 200}, HTBORDER},   {"vertical scroll bar", {290, 200}, HTVSCROLL},
        {"outside", {99, 99}, HTNOWHERE},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // The message takes screen coordinates, and the test's procedure passes it on to
        // DefWindowProcA because no window is marked as transparent here.
        EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(test.screen.x, test.screen.y)),
                  test.expected);
    }
}

TEST_F(Geometry, PlacementRecordsAreCheckedAndRoundTrip) {
    HWND window = Make(0, WS_OVERLAPPEDWINDOW, 30, 40, 300, 200);
    WINDOWPLACEMENT placement{};
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    // The record was passed in with length 0, so the call fills the length in. Three 32-bit
    // fields, two points and a rectangle make 12 + 16 + 16 = 44 bytes.
    EXPECT_EQ(placement.length, 44u);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(placement.rcNormalPosition.left, 30);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 240);

    placement.rcNormalPosition = RECT{50, 60, 450, 360};
    // Only the length is wrong here, and the new rectangle is already in place, so the refusal
    // must come from the size check. The same record is accepted once its length is right.
    placement.length = 40;
    SetLastError(0);
    EXPECT_FALSE(SetWindowPlacement(window, &placement));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    placement.length = sizeof placement;
    placement.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(SetWindowPlacement(window, &placement));
    RECT bounds{};
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.left, 50);
    EXPECT_EQ(bounds.bottom, 360);
    // The window was created hidden, so being visible now shows that the record's show command was
    // carried out along with its position.
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(Geometry, WorkAreaSystemColoursAndHelpIds) {
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(area.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(area.bottom, GetSystemMetrics(SM_CYSCREEN) - 40);

    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), RGB(160, 160, 160));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 120, 215));
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_NE(face, nullptr);
    // The same handle comes back each time: the brush is shared and belongs to the system, so a
    // caller does not get one of its own to release.
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    LOGBRUSH description{};
    ASSERT_EQ(GetObjectA(face, sizeof description, &description),
              static_cast<int>(sizeof description));
    EXPECT_EQ(description.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(description.lbColor, RGB(240, 240, 240));
    EXPECT_TRUE(DeleteObject(face));  // harmless: the system's brush stays
    EXPECT_EQ(GetObjectA(face, sizeof description, &description),
              static_cast<int>(sizeof description));
    // Index 25 is a gap between COLOR_INFOBK (24) and COLOR_HOTLIGHT (26), and 31 lies past
    // COLOR_MENUBAR (30), so a range check alone would not refuse both.
    EXPECT_EQ(GetSysColorBrush(25), nullptr);
    EXPECT_EQ(GetSysColorBrush(31), nullptr);

    HWND window = Make(0, WS_POPUP, 0, 0, 10, 10);
    EXPECT_EQ(GetWindowContextHelpId(window), 0u);
    ASSERT_TRUE(SetWindowContextHelpId(window, 4711));
    EXPECT_EQ(GetWindowContextHelpId(window), 4711u);
}

TEST_F(Geometry, BrushesAreObjectsOfTheDrawingTable) {
    HBRUSH solid = CreateSolidBrush(0xFF123456);
    LOGBRUSH description{};
    ASSERT_EQ(GetObjectA(solid, sizeof description, &description),
              static_cast<int>(sizeof description));
    // A colour uses the low three bytes, so the 0xFF in the top byte is dropped when the brush is
    // made and 0xFF123456 reads back as 0x00123456.
    EXPECT_EQ(description.lbColor, 0x00123456u);
    const LOGBRUSH hatched{BS_HATCHED, RGB(1, 2, 3), HS_CROSS};
    HBRUSH cross = CreateBrushIndirect(&hatched);
    ASSERT_NE(cross, nullptr);
    ASSERT_EQ(GetObjectA(cross, sizeof description, &description),
              static_cast<int>(sizeof description));
    EXPECT_EQ(description.lbHatch, static_cast<ULONG_PTR>(HS_CROSS));
    // Hatch styles run from HS_HORIZONTAL (0) to HS_DIAGCROSS (5), so 9 names no pattern and the
    // brush is refused.
    const LOGBRUSH badHatch{BS_HATCHED, 0, 9};
    SetLastError(0);
    EXPECT_EQ(CreateBrushIndirect(&badHatch), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(DeleteObject(solid));
    EXPECT_TRUE(DeleteObject(cross));
    SetLastError(0);
    // The first delete removed the brush from the table, so the same handle is now invalid. This
    // differs from a system colour brush, which can still be read after DeleteObject.
    EXPECT_FALSE(DeleteObject(solid));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
