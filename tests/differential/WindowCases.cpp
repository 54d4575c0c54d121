// Window, message and timer cases: classes registered once, windows of unknown classes,
// SendMessage answered by the window procedure, posted messages in order, destroyed windows,
// quit messages, timers, window texts, window data and registered message numbers; frames,
// mapped points, the z-order, honoured position changes and children at a point.
#include "Win32Cases.h"

namespace {

// Tries out windows, queues, timers and geometry on the calling thread. Most cases take a new
// window of this class from CaseWindow or StyledWindow, act on it, note results and last errors,
// and destroy it before they answer. The class is registered on first need and stays, which lets
// cases run in different orders. The message queue is shared by them too, so those that count or
// expect certain messages empty it first. Only PositionChangingHonoured swaps the window
// procedure, to record and alter a move.
constexpr const char* kClassName = "TovexCasesWindow";

LRESULT CALLBACK CaseProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The reply depends on wParam, so 20 gives 41. The default procedure would give 0, so the
    // answer proves that this one was reached.
    if (message == WM_USER + 1)
        return static_cast<LRESULT>(wParam * 2 + 1);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Returns 0 when the class is already registered for this module, which ClassTwice provokes on
// purpose.
ATOM RegisterCaseClass() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CaseProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass);
}

HWND CaseWindow(const char* title) {
    WNDCLASSA existing;
    // Only the presence of the class matters here; the details written to existing are not used.
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kClassName, &existing))
        RegisterCaseClass();
    return CreateWindowExA(0, kClassName, title, 0, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

std::string ClassTwice() {
    // Puts the class into a known state whichever cases ran earlier. It fails without harm if the
    // class is not there, but would also fail while a window of the class still existed, so cases
    // must destroy theirs.
    UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
    const bool first = RegisterCaseClass() != 0;
    SetLastError(0);
    // Registering the same name again gives 0 and ERROR_CLASS_ALREADY_EXISTS, 1410.
    const ATOM second = RegisterCaseClass();
    const DWORD error = GetLastError();
    SetLastError(0);
    // Nothing registers this name, so creation fails; the error is zeroed first so that the
    // earlier one cannot be mistaken for it.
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
    // Removes what earlier work left for this thread, otherwise the last peek of the case could
    // find foreign messages.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    // The wParam values count the posts, while the message numbers are deliberately out of
    // sequence. The filtered peek takes 3 first and the rest follow as posted, not by number:
    // "3,1,2,".
    PostMessageA(window, WM_USER + 3, 1, 0);
    PostMessageA(window, WM_USER + 2, 2, 0);
    PostMessageA(window, WM_USER + 4, 3, 0);
    std::string order;
    // A filtered peek takes the matching message first.
    if (PeekMessageA(&message, window, WM_USER + 4, WM_USER + 4, PM_REMOVE))
        order += std::to_string(message.wParam) + ",";
    while (PeekMessageA(&message, window, 0, 0, PM_REMOVE))
        order += std::to_string(message.wParam) + ",";
    // Looks at the whole thread rather than the one window; 0 means that nothing is left.
    const BOOL empty = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
    DestroyWindow(window);
    return Answer("order", order, "empty", empty);
}

std::string DestroyedWindow() {
    HWND window = CaseWindow("destroyed");
    const BOOL destroyed = DestroyWindow(window);
    const BOOL isWindow = IsWindow(window);
    SetLastError(0);
    // The handle now names no window, so both this post and the second DestroyWindow fail and set
    // an error.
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
    // GetMessageA returns 0 for WM_QUIT and delivers the 3 in wParam. Taking the message here also
    // matters to later cases, whose loops would otherwise be ended by it.
    PostQuitMessage(3);
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    return Answer("got", got, "message", message.message, "code",
                  static_cast<long long>(message.wParam));
}

std::string TimerFires() {
    HWND window = CaseWindow("timer");
    // The timer belongs to the window and the number 7 together, and KillTimer needs the same
    // pair.
    const UINT_PTR id = SetTimer(window, 7, 10, nullptr);
    MSG message{};
    BOOL got = FALSE;
    // Timer messages come only when nothing else is waiting, so others are taken and dropped on
    // the way. Nothing is dispatched: the message itself is kept for the answer. A result of 0 or
    // -1 ends the loop as well.
    while ((got = GetMessageA(&message, window, 0, 0)) > 0 && message.message != WM_TIMER) {
    }
    const BOOL killed = KillTimer(window, 7);
    SetLastError(0);
    // The timer is gone by now, so this shows what killing an unknown one returns.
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
    // Counts characters without the terminator: 14 for this title.
    const int length = GetWindowTextLengthA(window);
    char small[6] = "#####";
    // Six bytes hold five characters and the terminator, so the text is cut to "a lon" and copied
    // is 5.
    const int copied = GetWindowTextA(window, small, sizeof small);
    HWND found = FindWindowA(kClassName, "a longer title");
    // With no class given, top-level windows of other programs are searched too, so the title has
    // to be one that nobody else uses.
    HWND byTitle = FindWindowA(nullptr, "a longer title");
    HWND missing = FindWindowA(nullptr, "no window has this title");
    const bool same = found == window && byTitle == window;
    DestroyWindow(window);
    return Answer("length", length, "copied", copied, "text", small, "found", same, "missing",
                  missing == nullptr ? "null" : "set");
}

std::string WindowData() {
    HWND window = CaseWindow("data");
    // Each set returns the value it replaces: 0 for the new window, then 0x1234, which is reported
    // as 4660. The final read gives 0x5678, reported as 22136.
    const LONG_PTR first = SetWindowLongPtrA(window, GWLP_USERDATA, 0x1234);
    const LONG_PTR second = SetWindowLongPtrA(window, GWLP_USERDATA, 0x5678);
    const LONG_PTR read = GetWindowLongPtrA(window, GWLP_USERDATA);
    DestroyWindow(window);
    return Answer("first", static_cast<long long>(first), "second", static_cast<long long>(second),
                  "read", static_cast<long long>(read));
}

std::string RegisteredMessages() {
    const UINT first = RegisterWindowMessageA("TovexCasesMessage");
    // Message names are matched without regard to case, so both spellings get one number. A failed
    // registration would give 0, outside the range checked below.
    const UINT again = RegisterWindowMessageA("tovexcasesmessage");
    return Answer("in_range", first >= 0xC000 && first <= 0xFFFF, "same", first == again);
}

// Geometry: a window of the case class with these styles at (100, 50), 300 x 200.
HWND StyledWindow(DWORD exStyle, DWORD style, HWND parent = nullptr, int x = 100, int y = 50,
                  int width = 300, int height = 200) {
    WNDCLASSA existing;
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kClassName, &existing))
        RegisterCaseClass();
    // The size covers the frame as well, so a border or caption makes the client area smaller. For
    // a child, x and y count from the parent's client area and not from the screen.
    return CreateWindowExA(exStyle, kClassName, "", style, x, y, width, height, parent, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// For each style, whether the client area is exactly what AdjustWindowRectEx takes away.
std::string FramesMatchAdjust() {
    struct Style {
        DWORD style;
        DWORD exStyle;
    };
    // Mixes captions, sizing frames, thin borders and sunken edges, and ends with no frame at all,
    // where nothing may be added. The answer has one letter per row in this order.
    const Style styles[] = {{WS_POPUP | WS_CAPTION | WS_SYSMENU, 0},
                            {WS_OVERLAPPEDWINDOW, 0},
                            {WS_POPUP | WS_SYSMENU, WS_EX_DLGMODALFRAME},
                            {WS_POPUP | WS_BORDER, 0},
                            {WS_POPUP, WS_EX_CLIENTEDGE},
                            {WS_POPUP, 0}};
    std::string answers;
    for (const Style& entry : styles) {
        HWND window = StyledWindow(entry.exStyle, entry.style);
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        // A client rectangle starts at 0,0, so its right and bottom are its width and height.
        // Adding them to the origin on the screen gives the client area in the same coordinates as
        // GetWindowRect.
        RECT adjusted{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        // The styles are read back from the window because creation may add some to those asked
        // for, and these affect the frame. FALSE stands for no menu bar.
        AdjustWindowRectEx(&adjusted, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
        RECT bounds{};
        GetWindowRect(window, &bounds);
        const bool same = adjusted.left == bounds.left && adjusted.top == bounds.top &&
                          adjusted.right == bounds.right && adjusted.bottom == bounds.bottom;
        answers += same ? "y" : "n";
        DestroyWindow(window);
    }
    return Answer("same", answers);
}

// A child sits at its place inside its parent's client area, and points map by the same shift.
std::string MapPoints() {
    // The caption moves the parent's client area away from its corner, and the child's edge does
    // the same within the child, so mixing up window and client coordinates would change the
    // result.
    HWND parent = StyledWindow(0, WS_POPUP | WS_CAPTION | WS_SYSMENU);
    HWND child = StyledWindow(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE, parent, 5, 7, 100, 80);
    POINT origin{0, 0};
    ClientToScreen(parent, &origin);
    RECT bounds{};
    GetWindowRect(child, &bounds);
    POINT point{1, 2};
    // Changes the point in place and returns the shift, x in the low word and y in the high word.
    // With an edge of 2 pixels the shift is 5 + 2 = 7 and 7 + 2 = 9, which takes (1, 2) to (8,
    // 11).
    const int shift = MapWindowPoints(child, parent, &point, 1);
    POINT inChild{1, 2};
    // The same point by another route, through screen coordinates, as a check on the direct
    // mapping.
    ClientToScreen(child, &inChild);
    ScreenToClient(parent, &inChild);
    const bool sameShift = inChild.x == point.x && inChild.y == point.y &&
                           LOWORD(shift) == point.x - 1 && HIWORD(shift) == point.y - 2;
    // Destroying the parent takes the child with it.
    DestroyWindow(parent);
    return Answer("x", bounds.left - origin.x, "y", bounds.top - origin.y, "same_shift", sameShift);
}

// Children in creation order; SetWindowPos moves them by each insert-after kind.
std::string ZOrderInsertAfter() {
    HWND parent = StyledWindow(0, WS_POPUP);
    HWND children[3];
    for (HWND& child : children)
        child = StyledWindow(0, WS_CHILD, parent, 0, 0, 10, 10);
    // Walks the children from the top of the z-order down and writes each one's letter by its
    // place in the array, so "abc" is the order of creation.
    const auto order = [&] {
        std::string letters;
        for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            for (int i = 0; i < 3; ++i) {
                if (children[i] == child)
                    letters += static_cast<char>('a' + i);
            }
        }
        return letters;
    };
    const std::string created = order();
    // The flags make the zero position and size ignored, so only the stacking changes. Starting
    // from "abc", moving the third child to the top gives "cab".
    SetWindowPos(children[2], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const std::string top = order();
    SetWindowPos(children[2], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const std::string bottom = order();
    // The window named in the call ends up directly above the moved one, so "abc" becomes "acb".
    SetWindowPos(children[2], children[0], 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    const std::string after = order();
    // A child has a parent but no owner, so GW_OWNER finds nothing even though the parent exists.
    const bool owner = GetWindow(children[0], GW_OWNER) == nullptr;
    DestroyWindow(parent);
    return Answer("created", created, "top", top, "bottom", bottom, "after", after, "no_owner",
                  owner);
}

// What a procedure changes in WM_WINDOWPOSCHANGING happens.
std::vector<UINT> positionMessages;
// Notes four kinds of message in the order they arrive and passes them all on. Passing them on is
// part of the test: the default procedure sends WM_SIZE while it handles WM_WINDOWPOSCHANGED.
LRESULT CALLBACK WideningProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED ||
        message == WM_NCCALCSIZE || message == WM_SIZE)
        positionMessages.push_back(message);
    if (message == WM_WINDOWPOSCHANGING) {
        auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
        // The size fields count only when SWP_NOSIZE is absent, so moves without a size change are
        // left alone.
        if (!(position->flags & SWP_NOSIZE))
            position->cx = 150;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

std::string PositionChangingHonoured() {
    HWND window = StyledWindow(0, WS_POPUP | WS_BORDER | WS_VISIBLE);
    // Put in place after creation, so the messages of creating the window go unrecorded. The old
    // procedure is kept to be restored.
    const auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WideningProcedure)));
    positionMessages.clear();
    // Asks for a width of 60, which the procedure turns into 150 before it takes effect. With a
    // border of 1 pixel a side the client width is then 148.
    SetWindowPos(window, nullptr, 20, 30, 60, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    RECT client{};
    GetClientRect(window, &client);
    std::string order;
    for (UINT message : positionMessages) {
        // The last branch needs no test of its own, because only these four kinds are ever stored.
        order += message == WM_WINDOWPOSCHANGING  ? "changing,"
                 : message == WM_NCCALCSIZE       ? "calcsize,"
                 : message == WM_WINDOWPOSCHANGED ? "changed,"
                                                  : "size,";
    }
    // Restored before the window is destroyed, so the teardown does not add to the list.
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    DestroyWindow(window);
    return Answer("width", bounds.right - bounds.left, "client", client.right, "order", order);
}

// ChildWindowFromPoint takes hidden children too and answers NULL outside the parent.
std::string ChildFromPoint() {
    HWND parent = StyledWindow(0, WS_POPUP);
    // Covers 10 to 30 both ways in a parent of 300 by 200 without a frame. So (15, 15) hits the
    // child, (100, 100) only the parent, and (400, 10) lies beyond the right side.
    HWND hidden = StyledWindow(0, WS_CHILD, parent, 10, 10, 20, 20);
    const bool foundHidden = ChildWindowFromPoint(parent, POINT{15, 15}) == hidden;
    const bool parentItself = ChildWindowFromPoint(parent, POINT{100, 100}) == parent;
    const bool outside = ChildWindowFromPoint(parent, POINT{400, 10}) == nullptr;
    DestroyWindow(parent);
    return Answer("hidden", foundHidden, "parent", parentItself, "outside", outside);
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
        {"windows.frames_match_adjust", FramesMatchAdjust},
        {"windows.map_points", MapPoints},
        {"windows.zorder_insert_after", ZOrderInsertAfter},
        {"windows.position_changing_honoured", PositionChangingHonoured},
        {"windows.child_from_point", ChildFromPoint},
    };
}
