// Mouse and keyboard input from the script: clicks go to the window under the pointer (a
// disabled control's parent, the window under a transparent one), to the capture window
// wherever the pointer is, with WM_SETCURSOR and WM_MOUSEACTIVATE first, double clicks only
// for CS_DBLCLKS classes, modifier keys in MK_ flags and GetKeyState; keys go to the focus
// window with Windows' lParam, Alt makes them system keys, TranslateMessage types US
// characters; the default procedure turns F1 into WM_HELP and a right click into
// WM_CONTEXTMENU at the parent, the close box into WM_CLOSE and the help box into the help
// mode; a step that cannot reach its target fails with a message.
#include <vector>

#include "WindowTestMachine.h"

namespace {

using tovex::platform::InputScriptDone;
using tovex::platform::InputScriptFailures;
using tovex::platform::kModifierAlt;
using tovex::platform::kModifierControl;
using tovex::platform::kModifierShift;
using tovex::platform::MouseButton;
using tovex::platform::QueueClick;
using tovex::platform::QueueClickAt;
using tovex::platform::QueueDrag;
using tovex::platform::QueueKey;
using tovex::platform::QueueStep;
using tovex::platform::QueueText;

// One message as ScriptedInputProcedure received it. The Shift state is read on arrival because
// the script lets its modifiers go after each step, so asking once the pump is done would show the
// key up.
struct InputSeen {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool shiftDown;  // GetKeyState(VK_SHIFT) while it was handled
};
std::vector<InputSeen> inputSeen;
// Copy of the structure the latest WM_HELP pointed to. The lParam kept in inputSeen is only a
// pointer, which need not be valid once the message has been handled.
HELPINFO inputLastHelp{};
// Answers of the procedure to some messages, as the test sets them.
std::vector<HWND> inputTransparent;
// The window that takes the capture on a left press and gives it back on the release; null matches
// no window.
HWND inputCaptures = nullptr;
LRESULT inputMouseActivateAnswer = 0;  // 0: the default procedure's

// Decides what inputSeen records; a test that waits for a message not covered here finds nothing.
// The ranges rest on the numeric order of the constants: the first covers moves and the left and
// right buttons with their double clicks, the third runs from WM_KEYDOWN through the characters
// and system keys to WM_SYSCHAR. WM_NCHITTEST is not recorded.
bool IsInputMessage(UINT message) {
    return (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCRBUTTONUP) ||
           (message >= WM_KEYDOWN && message <= WM_SYSCHAR) || message == WM_HELP ||
           message == WM_CONTEXTMENU || message == WM_CAPTURECHANGED ||
           message == WM_MOUSEACTIVATE || message == WM_ACTIVATE || message == WM_SETFOCUS ||
           message == WM_KILLFOCUS || message == WM_CLOSE || message == WM_SYSCOMMAND ||
           message == WM_MOUSELEAVE || message == WM_SETCURSOR;
}

// Window procedure of every class the fixture registers. It records first and acts afterwards, so
// messages sent from inside SetCapture, ReleaseCapture or the default procedure stand behind the
// one that caused them. The tests compare that order. Apart from the two early answers, every
// message still reaches DefWindowProcA, which produces the help, menu, activation and close
// behaviour under test.
LRESULT CALLBACK ScriptedInputProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsInputMessage(message))
        inputSeen.push_back(
            {window, message, wParam, lParam, (GetKeyState(VK_SHIFT) & 0x8000) != 0});
    // A help request handed from control to parent passes here once for each window, so what
    // remains is what the last one received.
    if (message == WM_HELP)
        inputLastHelp = *reinterpret_cast<const HELPINFO*>(lParam);
    // HTTRANSPARENT makes the hit test go on to the next window below at that point.
    if (message == WM_NCHITTEST && std::find(inputTransparent.begin(), inputTransparent.end(),
                                             window) != inputTransparent.end())
        return HTTRANSPARENT;
    if (message == WM_LBUTTONDOWN && window == inputCaptures)
        SetCapture(window);
    if (message == WM_LBUTTONUP && window == inputCaptures)
        ReleaseCapture();
    if (message == WM_MOUSEACTIVATE && inputMouseActivateAnswer != 0)
        return inputMouseActivateAnswer;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Runs the queued script along with ordinary messages until the queue is empty, without ever
// blocking. Most expectations hold only after this call, since queueing a click or key does not
// deliver it yet.
void PumpInput() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Posts the character for a key press before the press is dispatched; without it no
        // WM_CHAR or WM_SYSCHAR would arrive.
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Lists what one window received, in order of arrival. An empty `wanted` takes every recorded
// message; otherwise the rest are dropped, so that extra moves or WM_SETCURSOR do not upset an
// exact comparison.
std::vector<UINT> InputMessagesOf(HWND window, std::vector<UINT> wanted = {}) {
    std::vector<UINT> list;
    for (const InputSeen& entry : inputSeen) {
        if (entry.window == window && (wanted.empty() || std::find(wanted.begin(), wanted.end(),
                                                                   entry.message) != wanted.end()))
            list.push_back(entry.message);
    }
    return list;
}

// Null if the window never got the message. The pointer leads into inputSeen, so it is good only
// until the next message is recorded or the list is cleared.
const InputSeen* FirstInput(HWND window, UINT message) {
    for (const InputSeen& entry : inputSeen) {
        if (entry.window == window && entry.message == message)
            return &entry;
    }
    return nullptr;
}

// Client-area button messages only. Moves are left out because a click also moves the pointer to
// its target.
const std::vector<UINT> kInputButtons = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                         WM_RBUTTONDOWN, WM_RBUTTONUP};

// Gives each test a visible top-level window and two window classes that share one procedure and
// differ only in CS_DBLCLKS. The procedure is a free function, so its settings and its record are
// globals that SetUp must reset.
class Input : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        // The globals outlive a test, so they are cleared before the first window exists. Whatever
        // top_ receives while it is created stays in the record; tests that depend on an exact
        // start clear it again.
        inputSeen.clear();
        inputLastHelp = HELPINFO{};
        inputTransparent.clear();
        inputCaptures = nullptr;
        inputMouseActivateAnswer = 0;
        plain_ = Register(0);
        doubleClicks_ = Register(CS_DBLCLKS);
        // A top-level window at (100, 100), 200 x 150, without a frame.
        top_ = CreateWindowExA(0, plain_.c_str(), "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150,
                               nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(top_, nullptr);
    }
    void TearDown() override {
        // A test may already have destroyed the window. Its children go with it, and this must
        // come before the classes are unregistered, because a class with a living window cannot be
        // removed.
        if (IsWindow(top_))
            DestroyWindow(top_);
        PumpInput();
        for (const std::string& name : names_)
            UnregisterClassA(name.c_str(), nullptr);
        WindowMachine::TearDown();
    }
    // Registers a class named after the running test plus a counter, for example
    // "FocusMovesWithItsMessages_input0" for plain_ and "..._input1" for doubleClicks_. The
    // counter is the length of names_, so the name is added only after it has been used.
    std::string Register(UINT style) {
        const std::string name =
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "_input" + std::to_string(names_.size());
        WNDCLASSA windowClass{};
        windowClass.style = style;
        windowClass.lpfnWndProc = ScriptedInputProcedure;
        windowClass.lpszClassName = name.c_str();
        EXPECT_NE(RegisterClassA(&windowClass), 0);
        names_.push_back(name);
        return name;
    }
    // Creates a child of top_ in client coordinates; as top_ has no frame, (10, 10) is (110, 110)
    // on the screen. A given `style` replaces the default, so a visible child must name WS_VISIBLE
    // again. Without a class name the child gets plain_.
    HWND Child(int id, int x, int y, int width, int height, DWORD style = WS_VISIBLE,
               const std::string* className = nullptr) {
        HWND child = CreateWindowExA(
            0, (className ? *className : plain_).c_str(), "", WS_CHILD | style, x, y, width, height,
            top_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        EXPECT_NE(child, nullptr);
        return child;
    }
    std::string plain_;
    std::string doubleClicks_;
    HWND top_ = nullptr;

private:
    std::vector<std::string> names_;
};

}  // namespace

TEST_F(Input, ClicksGoWhereWindowsSendsThem) {
    HWND disabled = Child(1, 10, 10, 40, 30, WS_VISIBLE | WS_DISABLED);
    HWND under = Child(2, 60, 10, 40, 30);
    HWND over = Child(3, 60, 10, 40, 30);  // created later: below `under`
    // Both children cover the same area. Unless `over` is raised, `under` would be hit directly
    // and the transparent case would pass without asking a transparent window.
    SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    inputTransparent = {over};  // as a static without SS_NOTIFY answers
    struct Case {
        const char* what;
        POINT client;
        HWND expected;
    };
    const std::vector<Case> cases = {
        {"a disabled control's click reaches its parent", {20, 20}, top_},
        {"a transparent window lets the click through", {70, 20}, under},
        {"the parent's own area", {150, 100}, top_},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        inputSeen.clear();
        QueueClickAt(top_, test.client);
        PumpInput();
        EXPECT_EQ(InputMessagesOf(test.expected, kInputButtons),
                  (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
        // The click must reach the expected window alone, so every other window is checked for
        // stray button messages.
        for (HWND other : {top_, disabled, under, over}) {
            if (other != test.expected)
                EXPECT_TRUE(InputMessagesOf(other, kInputButtons).empty());
        }
        // WM_SETCURSOR comes before the button, in the target's coordinates afterwards.
        const auto messages = InputMessagesOf(test.expected, {WM_SETCURSOR, WM_LBUTTONDOWN});
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages.front(), static_cast<UINT>(WM_SETCURSOR));
    }
    POINT pointer{};
    GetCursorPos(&pointer);
    // Client (150, 100) of a frameless window at (100, 100) is (250, 200).
    EXPECT_EQ(pointer.x, 250);  // the last click, on the screen
    EXPECT_EQ(pointer.y, 200);
    EXPECT_TRUE(InputScriptFailures().empty());
}

TEST_F(Input, DoubleClicksOnlyForClassesThatAskForThem) {
    HWND plain = Child(1, 0, 0, 50, 50);
    HWND doubles = Child(2, 60, 0, 50, 50, WS_VISIBLE, &doubleClicks_);
    for (HWND window : {plain, doubles}) {
        POINT point{10, 10};
        // Both windows are clicked twice at their own (10, 10), which is (10, 10) and (70, 10) in
        // top_. Only the class style differs between them.
        MapWindowPoints(window, top_, &point, 1);
        QueueClickAt(top_, point);
        QueueClickAt(top_, point);
    }
    PumpInput();
    EXPECT_EQ(InputMessagesOf(plain, kInputButtons),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    // The double click takes the place of the second press; it does not come in addition to it.
    EXPECT_EQ(InputMessagesOf(doubles, kInputButtons),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
}

TEST_F(Input, CaptureKeepsTheMouseAfterThePointerLeaves) {
    HWND child = Child(1, 0, 0, 50, 50);
    inputCaptures = child;
    // The child lies at top_'s origin, so the end point has the same coordinates in both windows,
    // outside the 200 x 150 area.
    QueueDrag(top_, POINT{10, 10}, POINT{300, -20});  // ends outside the top-level window
    PumpInput();
    // The first move brings the pointer to the start, the second is the drag itself.
    // WM_CAPTURECHANGED comes last because the procedure releases the capture while it handles the
    // button's release.
    EXPECT_EQ(
        InputMessagesOf(child, {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED}),
        (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP,
                           WM_CAPTURECHANGED}));
    const InputSeen* up = FirstInput(child, WM_LBUTTONUP);
    ASSERT_NE(up, nullptr);
    // Mouse coordinates are signed 16-bit values. Without the cast, -20 would read as 65516.
    EXPECT_EQ(static_cast<SHORT>(LOWORD(up->lParam)), 300);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(up->lParam)), -20);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, ModifierKeysShowInTheFlagsAndTheKeyState) {
    QueueClickAt(top_, POINT{5, 5}, MouseButton::Left, kModifierShift | kModifierControl);
    PumpInput();
    const InputSeen* down = FirstInput(top_, WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->wParam, static_cast<WPARAM>(MK_LBUTTON | MK_SHIFT | MK_CONTROL));
    EXPECT_TRUE(down->shiftDown);
    const InputSeen* up = FirstInput(top_, WM_LBUTTONUP);
    ASSERT_NE(up, nullptr);
    // The flags describe the state after the event, so the released button is missing from them
    // while the modifiers are still held.
    EXPECT_EQ(up->wParam, static_cast<WPARAM>(MK_SHIFT | MK_CONTROL));
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);  // let go after the step
}

TEST_F(Input, KeysGoToTheFocusWindowWithWindowsParameters) {
    HWND child = Child(1, 0, 0, 50, 50);
    SetFocus(child);
    // Drops the focus messages, so that index 0 below is the first key press.
    inputSeen.clear();
    QueueKey('A');
    QueueKey('X', kModifierAlt);
    QueueText("Hi!");
    PumpInput();
    const auto keys = InputMessagesOf(child, {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP});
    // Stops the test before the fixed indices below could run past the end: `list` holds at least
    // these messages.
    ASSERT_GE(keys.size(), 6u);
    std::vector<const InputSeen*> list;
    for (const InputSeen& entry : inputSeen) {
        if (entry.window == child)
            list.push_back(&entry);
    }
    // 'A': repeat count 1 and scan code 0x1E; released: bits 30 and 31.
    EXPECT_EQ(list[0]->message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(static_cast<DWORD>(list[0]->lParam), 0x001E0001u);
    EXPECT_EQ(list[1]->message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(list[1]->wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(list[2]->message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(static_cast<DWORD>(list[2]->lParam), 0xC01E0001u);
    // Alt+X: system keys with bit 29, and WM_SYSCHAR.
    const InputSeen* altX = nullptr;
    for (const InputSeen* entry : list) {
        if (entry->message == WM_SYSKEYDOWN && entry->wParam == 'X')
            altX = entry;
    }
    ASSERT_NE(altX, nullptr);
    EXPECT_NE(altX->lParam & (1 << 29), 0);
    std::string typed;
    for (const InputSeen* entry : list) {
        if (entry->message == WM_CHAR)
            typed += static_cast<char>(entry->wParam);
    }
    // The X typed with Alt is missing because it arrives as WM_SYSCHAR.
    EXPECT_EQ(typed, "aHi!");
    EXPECT_EQ(InputMessagesOf(child, {WM_SYSCHAR}), (std::vector<UINT>{WM_SYSCHAR}));
}

TEST_F(Input, FocusMovesWithItsMessages) {
    HWND first = Child(1, 0, 0, 50, 50);
    HWND second = Child(2, 60, 0, 50, 50);
    SetFocus(first);
    inputSeen.clear();
    // SetFocus sends its messages before it returns, so nothing has to be pumped. It answers the
    // window that had the focus before, which WM_SETFOCUS also carries in wParam.
    EXPECT_EQ(SetFocus(second), first);
    const std::vector<std::pair<HWND, UINT>> expected = {{first, WM_KILLFOCUS},
                                                         {second, WM_SETFOCUS}};
    std::vector<std::pair<HWND, UINT>> focus;
    for (const InputSeen& entry : inputSeen) {
        if (entry.message == WM_KILLFOCUS || entry.message == WM_SETFOCUS)
            focus.emplace_back(entry.window, entry.message);
    }
    EXPECT_EQ(focus, expected);
    EXPECT_EQ(reinterpret_cast<HWND>(FirstInput(second, WM_SETFOCUS)->wParam), first);
}

TEST_F(Input, HelpAndContextMenusReachTheParent) {
    HWND child = Child(7, 10, 10, 50, 50);
    SetWindowContextHelpId(child, 99);
    SetFocus(child);
    inputSeen.clear();
    QueueKey(VK_F1);
    QueueClickAt(top_, POINT{20, 30}, MouseButton::Right);
    QueueKey(VK_F10, kModifierShift);
    PumpInput();
    // F1 at the focus control, handed on to the parent with the control's id and help id.
    EXPECT_EQ(InputMessagesOf(top_, {WM_HELP}), (std::vector<UINT>{WM_HELP}));
    // The size of HELPINFO with 8-byte handles: three 4-byte fields, 4 bytes of padding, a handle,
    // the context id and a point.
    EXPECT_EQ(inputLastHelp.cbSize, 40u);
    EXPECT_EQ(inputLastHelp.iCtrlId, 7);
    EXPECT_EQ(inputLastHelp.dwContextId, 99u);
    EXPECT_EQ(inputLastHelp.hItemHandle, child);
    // The right click's menu at the screen position, then Shift+F10's at -1, -1.
    std::vector<LPARAM> menus;
    for (const InputSeen& entry : inputSeen) {
        if (entry.window == top_ && entry.message == WM_CONTEXTMENU) {
            menus.push_back(entry.lParam);
            // The parent gets the message, but wParam still names the child where it began.
            EXPECT_EQ(reinterpret_cast<HWND>(entry.wParam), child);
        }
    }
    ASSERT_EQ(menus.size(), 2u);
    // Client (20, 30) of top_, moved by the window's position (100, 100).
    EXPECT_EQ(menus[0], MAKELPARAM(120, 130));
    EXPECT_EQ(static_cast<DWORD>(menus[1]), 0xFFFFFFFFu);
}

TEST_F(Input, TheCaptionsBoxesCloseAndAskForHelp) {
    const std::string name = plain_;
    HWND framed = CreateWindowExA(WS_EX_CONTEXTHELP, name.c_str(), "",
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 400, 100, 200,
                                  100, nullptr, nullptr, nullptr, nullptr);
    // Uses the recording class too, and covers client (10, 10), where the second click goes.
    HWND control = CreateWindowExA(0, name.c_str(), "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40, framed,
                                   reinterpret_cast<HMENU>(5), nullptr, nullptr);
    // The help box sits left of the close box at the caption's right end; client (x, -10) is
    // on the caption (the client area starts 26 pixels down, inside a 3-pixel frame).
    QueueClickAt(framed, POINT{194 - 36 - 18, -12});
    // The first click only starts the help mode; this one picks the control, whose default
    // procedure hands WM_HELP up to `framed`.
    QueueClickAt(framed, POINT{10, 10});
    PumpInput();
    EXPECT_EQ(InputMessagesOf(framed, {WM_HELP}), (std::vector<UINT>{WM_HELP}));
    EXPECT_EQ(inputLastHelp.hItemHandle, control);
    EXPECT_TRUE(InputMessagesOf(control, kInputButtons).empty());  // the help click is no click

    inputSeen.clear();
    // The client area is 194 wide, 200 less two 3-pixel edges, so x is 176, on the close box; the
    // help box was hit 36 pixels further left, at 140. With y at -12 the point is 14 pixels below
    // the window's top.
    QueueClickAt(framed, POINT{194 - 18, -12});
    PumpInput();
    // The whole chain runs through the default procedure: the release on the box becomes a system
    // command, that becomes WM_CLOSE, and WM_CLOSE destroys the window.
    EXPECT_EQ(InputMessagesOf(framed, {WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_SYSCOMMAND, WM_CLOSE}),
              (std::vector<UINT>{WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_FALSE(IsWindow(framed));
}

TEST_F(Input, APressActivatesUnlessTheWindowSaysNo) {
    HWND other = CreateWindowExA(0, plain_.c_str(), "", WS_POPUP | WS_VISIBLE, 500, 500, 50, 50,
                                 nullptr, nullptr, nullptr, nullptr);
    // Another window has to be active first, or a click on top_ could not show whether it
    // activates.
    SetActiveWindow(other);
    inputSeen.clear();
    inputMouseActivateAnswer = MA_NOACTIVATEANDEAT;
    QueueClickAt(top_, POINT{5, 5});
    PumpInput();
    EXPECT_EQ(GetActiveWindow(), other);
    // The answer swallows the press only; the release still arrives.
    EXPECT_EQ(InputMessagesOf(top_, {WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_MOUSEACTIVATE, WM_LBUTTONUP}));
    inputMouseActivateAnswer = 0;
    inputSeen.clear();
    QueueClickAt(top_, POINT{5, 5});
    PumpInput();
    EXPECT_EQ(GetActiveWindow(), top_);
    const InputSeen* activate = FirstInput(top_, WM_ACTIVATE);
    ASSERT_NE(activate, nullptr);
    // Tells activation by a mouse click from activation by other means.
    EXPECT_EQ(LOWORD(activate->wParam), WA_CLICKACTIVE);
    EXPECT_EQ(GetFocus(), top_);
    // TearDown destroys only top_, and this window would keep plain_ from being unregistered.
    DestroyWindow(other);
}

TEST_F(Input, StepsThatCannotReachTheirTargetFail) {
    // Exists as control 4 but lacks WS_VISIBLE, so the step finds it and then fails on its
    // visibility.
    HWND hidden = Child(4, 0, 0, 20, 20, 0);
    (void)hidden;
    bool checked = false;
    QueueClick(top_, 555);
    QueueClick(top_, 4);
    QueueClickAt(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF0002)), POINT{1, 1});
    // Shows that the script goes on after failed steps. The lambda refers to a local, so it has to
    // run before the test ends.
    QueueStep([&] { checked = true; });
    PumpInput();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(InputScriptDone());
    const auto failures = InputScriptFailures();
    // A window of no process of ours fails when queued, the others when they come.
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[0].find("not one of this process"), std::string::npos);
    EXPECT_NE(failures[1].find("no control 555"), std::string::npos);
    EXPECT_NE(failures[2].find("not visible"), std::string::npos);
    tovex::platform::ResetUserInterface();
    EXPECT_TRUE(InputScriptFailures().empty());
}

TEST_F(Input, TheMouseLeavingATrackedWindowIsReported) {
    HWND child = Child(1, 0, 0, 50, 50);
    QueueClickAt(top_, POINT{10, 10});
    // Tracking must begin while the pointer is inside the child, so it is queued between the two
    // clicks; a direct call here would run before the pointer had moved at all.
    QueueStep([&] {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, child, 0};
        EXPECT_TRUE(TrackMouseEvent(&track));
    });
    QueueClickAt(top_, POINT{150, 100});
    PumpInput();
    EXPECT_EQ(InputMessagesOf(child, {WM_MOUSELEAVE}), (std::vector<UINT>{WM_MOUSELEAVE}));
}

TEST_F(Input, WithoutCloseInTheSystemMenuTheCloseBoxIsGreyAndDoesNothing) {
    HWND framed =
        CreateWindowExA(0, plain_.c_str(), "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 400,
                        100, 200, 100, nullptr, nullptr, nullptr, nullptr);
    // FALSE asks for the window's own copy of the menu, which can be changed without touching
    // other windows.
    HMENU menu = GetSystemMenu(framed, FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND));
    // Clears the code so that the value checked below can only come from the second, failing
    // deletion.
    SetLastError(0);
    EXPECT_FALSE(DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
    EXPECT_TRUE(DrawMenuBar(framed));
    QueueClickAt(framed, POINT{194 - 18, -12});
    PumpInput();
    EXPECT_TRUE(IsWindow(framed));
    // The cross is drawn in the grey text colour.
    const auto picture = tovex::platform::TakeWindowPicture(framed);
    bool grey = false;
    // Walks along the close box at the height of the clicks, in window coordinates: client y -12
    // plus the 26 pixels above the client area is row 14. One pixel in the grey is enough.
    for (LONG x = 160; x < 197; ++x)
        grey = grey || picture.At(x, 14) == 0x006D6D6Du;
    EXPECT_TRUE(grey);
    EXPECT_EQ(GetSystemMenu(framed, TRUE), nullptr);  // reverted: it closes again
    QueueClickAt(framed, POINT{194 - 18, -12});
    PumpInput();
    EXPECT_FALSE(IsWindow(framed));
}
