// Mouse and keyboard delivery, activation and focus messages, and the default window
// procedure's input answers.
#include "input/InputDelivery.h"

#include "controls/ScrollBars.h"
#include "input/InputState.h"
#include "input/UsKeyboard.h"
#include "paint/Painting.h"
#include "paint/WindowFrame.h"
#include "user/WindowTable.h"
#include "processthreadsapi.h"
#include "tovex/clock.h"

namespace tovex::platform::user {
namespace {

// Turns mouse and key events into window messages, using InputState as the shared record of
// pointer, buttons, capture, focus and activation. DeliverMouse and DeliverKey update that record
// first, then choose a target from it and build the message, so the parameters already reflect the
// event. Questions whose answer steers delivery, such as the hit test and WM_MOUSEACTIVATE, are
// sent and waited for; the resulting click, move or key is posted. A press may first pass through
// ActivateWindow, whose WM_ACTIVATE can come back to DefaultInput and from there to MoveFocus.
HWND ParentOf(HWND window) {
    HWND parent = nullptr;
    WindowTable::Instance().With(window, [&](WindowRecord& record) { parent = record.parent; });
    return parent;
}

// Walks from the window up its parents. A null window gives false, so a thread with no focus
// window counts as having its focus outside `ancestor`.
bool IsAncestorOrSelf(HWND ancestor, HWND window) {
    for (HWND current = window; current != nullptr; current = ParentOf(current)) {
        if (current == ancestor)
            return true;
    }
    return false;
}

// A left press always comes out as a single click here; DeliverMouse raises it to WM_LBUTTONDBLCLK
// later, once the target is known.
UINT ClientMessageOf(MouseAction action) {
    switch (action) {
        case MouseAction::Move:
            return WM_MOUSEMOVE;
        case MouseAction::LeftDown:
            return WM_LBUTTONDOWN;
        case MouseAction::LeftUp:
            return WM_LBUTTONUP;
        case MouseAction::RightDown:
            return WM_RBUTTONDOWN;
        case MouseAction::RightUp:
            return WM_RBUTTONUP;
    }
    return WM_MOUSEMOVE;
}

// The non-client form: WM_NCMOUSEMOVE and the rest lie 0x160 below their client forms.
UINT NonClientMessageOf(UINT clientMessage) {
    // For example WM_LBUTTONDOWN 0x0201 becomes 0x0201 - 0x0160 = 0x00A1, WM_NCLBUTTONDOWN. The
    // double click moves by the same distance, so one subtraction serves each message DeliverMouse
    // passes.
    return clientMessage - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
}

// Builds the MK_ bits from the recorded key state, where 0x8000 means held. It must run after the
// event's own button is recorded: a left press then carries MK_LBUTTON and its release does not.
WPARAM KeyFlags() {
    auto& state = InputState::Instance();
    WPARAM flags = 0;
    if (state.KeyState(VK_LBUTTON) & 0x8000)
        flags |= MK_LBUTTON;
    if (state.KeyState(VK_RBUTTON) & 0x8000)
        flags |= MK_RBUTTON;
    if (state.KeyState(VK_SHIFT) & 0x8000)
        flags |= MK_SHIFT;
    if (state.KeyState(VK_CONTROL) & 0x8000)
        flags |= MK_CONTROL;
    return flags;
}

LPARAM PointParameter(POINT point) {
    return MAKELPARAM(ClampToWord(point.x), ClampToWord(point.y));
}

// WM_HELP about a window (the focus control on F1, the control clicked in help mode).
void SendHelp(HWND about, POINT pointer) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(about);
    info.hItemHandle = about;
    info.dwContextId = GetWindowContextHelpId(about);
    info.MousePos = pointer;
    SendMessageA(about, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

// Reads the style from the window's class. With no record or no class the style stays 0 and the
// answer is false.
bool ClassHasDoubleClicks(HWND window) {
    UINT style = 0;
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        if (record.windowClass)
            style = record.windowClass->style;
    });
    return (style & CS_DBLCLKS) != 0;
}

}  // namespace

HWND TopLevelWindowOf(HWND window) {
    // ParentOf gives null both for a top-level window and for an unknown one, so without this
    // check an unknown handle would be returned as its own top-level window.
    if (!WindowTable::Instance().Exists(window))
        return nullptr;
    for (;;) {
        HWND parent = ParentOf(window);
        if (parent == nullptr)
            return window;
        window = parent;
    }
}

namespace {

// An activation message reaches a window of the calling thread at once; a window of another
// thread gets it through its queue, so that bringing another thread's window forward never
// waits for that thread (which may itself be waiting for the caller).
void DeliverActivation(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        SendMessageA(window, message, wParam, lParam);
    else
        PostMessageA(window, message, wParam, lParam);
}

}  // namespace

HWND ActivateWindow(HWND topLevel, WORD how) {
    auto& state = InputState::Instance();
    HWND previous = state.Active();
    if (previous == topLevel)
        return previous;
    // The loser is told while the state still names it as active. A handle whose window has gone
    // is skipped.
    if (previous != nullptr && IsWindow(previous)) {
        DeliverActivation(previous, WM_NCACTIVATE, FALSE, 0);
        DeliverActivation(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(topLevel));
    }
    // Recorded before the gaining window hears of it, so a handler of WM_ACTIVATE that asks for
    // the active window finds itself. A null topLevel only deactivates the previous window.
    state.SetActive(topLevel);
    if (topLevel != nullptr) {
        DeliverActivation(topLevel, WM_NCACTIVATE, TRUE, 0);
        DeliverActivation(topLevel, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(previous));
    }
    return previous;
}

HWND MoveFocus(HWND window) {
    auto& state = InputState::Instance();
    HWND previous = state.Focus();
    // Setting the focus where it already is sends nothing, so handlers see no loss and gain in
    // place.
    if (previous == window)
        return previous;
    if (previous != nullptr && IsWindow(previous))
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The order matters to handlers: during WM_KILLFOCUS the old window is still recorded as the
    // focus, and during WM_SETFOCUS the new one is.
    state.SetFocus(window);
    if (window != nullptr && IsWindow(window))
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

void DeliverMouse(MouseAction action, POINT screen) {
    auto& state = InputState::Instance();
    state.SetPointer(screen);
    // The button state changes before any message goes out, because handlers may ask for it and
    // KeyFlags reads it below. It is recorded even when the event then finds no target.
    switch (action) {
        case MouseAction::LeftDown:
        case MouseAction::LeftUp:
            state.SetKey(VK_LBUTTON, action == MouseAction::LeftDown);
            break;
        case MouseAction::RightDown:
        case MouseAction::RightUp:
            state.SetKey(VK_RBUTTON, action == MouseAction::RightDown);
            break;
        case MouseAction::Move:
            break;
    }
    const UINT clientMessage = ClientMessageOf(action);
    const bool press = action == MouseAction::LeftDown || action == MouseAction::RightDown;
    const HWND capture = state.Capture();
    HWND target = capture;
    // A capture window is not hit-tested: it receives everything as client messages, even when the
    // pointer is outside it.
    LRESULT hit = HTCLIENT;
    if (target == nullptr) {
        target = WindowFromPoint(screen);
        if (target == nullptr || target == GetDesktopWindow())
            return;
        hit = SendMessageA(target, WM_NCHITTEST, 0, PointParameter(screen));
    }
    // The tracked window is told once that the mouse has left, when the event goes to another
    // window or falls on its own non-client area. Clearing the record first means the next move
    // does not post WM_MOUSELEAVE again.
    if (HWND tracked = state.MouseTracked();
        tracked != nullptr && (tracked != target || hit != HTCLIENT)) {
        state.SetMouseTracked(nullptr);
        PostMessageA(tracked, WM_MOUSELEAVE, 0, 0);
    }
    if (press && state.HelpMode()) {
        // The help mode's click asks for help about the window under it, and is no click.
        state.SetHelpMode(false);
        // The press was turned into a help request, so its release must vanish too; otherwise the
        // window would get a button-up without a button-down.
        state.SetReleaseConsumed(true);
        SendHelp(target, screen);
        return;
    }
    // The flag is taken only on a release, since && stops early for other actions. Moves between
    // the help click and its release therefore leave it set, and taking it clears it, so one
    // release is swallowed.
    if ((action == MouseAction::LeftUp || action == MouseAction::RightUp) &&
        state.TakeReleaseConsumed())
        return;
    if (capture == nullptr)
        SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(static_cast<WORD>(hit), clientMessage));
    // Only a press outside capture can activate, and only when its top-level window is not active
    // yet. The target is asked first and its answer decides two separate things: whether to
    // activate and whether the click is dropped.
    if (press && capture == nullptr) {
        const HWND top = TopLevelWindowOf(target);
        if (top != nullptr && top != state.Active()) {
            const LRESULT answer =
                SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                             MAKELPARAM(static_cast<WORD>(hit), clientMessage));
            // Activation happens before the click is posted, so the window handles the click when
            // it is already active.
            if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT)
                ActivateWindow(top, WA_CLICKACTIVE);
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT)
                return;
        }
    }
    // The messages sent above run window procedures, and any of them may have destroyed the
    // target.
    if (!IsWindow(target))
        return;
    UINT message = clientMessage;
    if (action == MouseAction::LeftDown) {
        // Asked for each left press that gets this far, whatever the class style, because the call
        // also records the press as the possible first half of a later double click.
        const bool isDouble = state.IsDoubleClick(
            target, screen, Clock::NowMs(), GetDoubleClickTime(), GetSystemMetrics(SM_CXDOUBLECLK));
        if (isDouble && ClassHasDoubleClicks(target))
            message = WM_LBUTTONDBLCLK;
    }
    // Client messages carry client coordinates and key flags; non-client ones carry screen
    // coordinates with the hit code in wParam. DefaultInput relies on this difference.
    if (hit == HTCLIENT) {
        POINT client = screen;
        ScreenToClient(target, &client);
        PostMessageA(target, message, KeyFlags(), PointParameter(client));
    } else {
        PostMessageA(target, NonClientMessageOf(message), static_cast<WPARAM>(hit),
                     PointParameter(screen));
    }
}

void DeliverKey(int virtualKey, bool down) {
    auto& state = InputState::Instance();
    // Read before SetKey overwrites it, so a repeated press can be told from a first one.
    const bool wasDown = (state.KeyState(virtualKey) & 0x8000) != 0;
    state.SetKey(virtualKey, down);
    HWND target = state.Focus();
    const bool noFocus = target == nullptr;
    if (noFocus)
        target = state.Active();
    if (target == nullptr || !IsWindow(target))
        return;
    // Read after SetKey, so pressing Alt is itself already a system key.
    const bool alt = (state.KeyState(VK_MENU) & 0x8000) != 0;
    // Without a focus window the key goes to the active window as a system key, so it cannot be
    // mistaken for ordinary typing.
    const bool system = alt || virtualKey == VK_F10 || noFocus;
    const UINT message =
        system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    const KeyScan scan = ScanCodeOf(virtualKey);
    // Bits 0 to 15 hold a repeat count of 1 and the scan code starts at bit 16. For scan code
    // 0x1E, a first press gives 0x001E0001, a repeat 0x401E0001 and a release 0xC01E0001.
    std::uint32_t lParam = 1u | (std::uint32_t{scan.code} << 16);
    if (scan.extended)
        lParam |= 1u << 24;
    // Bit 29 stands for Alt alone; a system key sent because of F10 or a missing focus leaves it
    // clear.
    if (alt)
        lParam |= 1u << 29;
    if (!down || wasDown)
        lParam |= 1u << 30;  // the key was down before
    if (!down)
        lParam |= 1u << 31;
    PostMessageA(target, message, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(lParam));
}

std::optional<LRESULT> DefaultInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto& state = InputState::Instance();
    // Several answers below depend on the parent. A parent that also falls back on this function
    // asks its own parent in turn, so such questions climb to the top-level window.
    const HWND parent = ParentOf(window);
    switch (message) {
        case WM_SETCURSOR: {
            // The parent may set the cursor first, and a nonzero answer ends the matter, so the
            // child's class cursor does not replace it.
            if (parent != nullptr && SendMessageA(parent, WM_SETCURSOR, wParam, lParam))
                return TRUE;
            if (LOWORD(lParam) != HTCLIENT) {
                SetCursor(LoadCursorA(nullptr, IDC_ARROW));
                return TRUE;
            }
            HCURSOR cursor = nullptr;
            WindowTable::Instance().With(window, [&](WindowRecord& record) {
                if (record.windowClass)
                    cursor = record.windowClass->cursor;
            });
            // FALSE leaves the cursor alone and tells a child asking from below that it may still
            // set its own.
            if (cursor == nullptr)
                return FALSE;
            SetCursor(cursor);
            return TRUE;
        }
        case WM_MOUSEACTIVATE:
            if (parent != nullptr) {
                // A nonzero answer from the parent wins, which lets a dialog refuse activation on
                // behalf of its controls. Zero counts as no answer.
                if (const LRESULT answer = SendMessageA(parent, WM_MOUSEACTIVATE, wParam, lParam))
                    return answer;
            }
            return MA_ACTIVATE;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            // The close box is only armed here; WM_NCLBUTTONUP does the closing. A double click
            // neither arms it nor enters help mode, but does work on a scroll bar.
            if (wParam == HTCLOSE && message == WM_NCLBUTTONDOWN)
                state.SetClosePressed(window);
            else if (wParam == HTHELP && message == WM_NCLBUTTONDOWN)
                SendMessageA(window, WM_SYSCOMMAND, SC_CONTEXTHELP, lParam);
            else if (wParam == HTVSCROLL || wParam == HTHSCROLL)
                TrackWindowScrollBar(
                    window, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                    POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
            return 0;
        case WM_NCLBUTTONUP: {
            // The close box acts when pressed and released on it.
            const bool close =
                wParam == HTCLOSE && state.ClosePressed(window) && SystemMenuCanClose(window);
            // Disarmed wherever the non-client release lands, so a press on the box followed by a
            // release elsewhere does not leave it armed for a later click.
            state.SetClosePressed(nullptr);
            if (close)
                SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, lParam);
            return 0;
        }
        case WM_RBUTTONUP: {
            // The halves are signed: 0xFFF6 must read as -10, not 65526, for a point left of or
            // above the client origin.
            POINT point{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            ClientToScreen(window, &point);
            SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                         MAKELPARAM(ClampToWord(point.x), ClampToWord(point.y)));
            return 0;
        }
        case WM_NCRBUTTONUP:
            // lParam is already in screen coordinates for a non-client message, so it passes on
            // unconverted.
            SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), lParam);
            return 0;
        case WM_CONTEXTMENU:
        case WM_HELP:
            // Children hand them on to their parents.
            if (parent != nullptr)
                SendMessageA(parent, message, wParam, lParam);
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_F1)
                SendHelp(window, state.Pointer());
            return 0;
        case WM_SYSKEYDOWN:
            // Shift+F10 is the keyboard's context menu. An lParam of -1 replaces the point and
            // tells the handler that no mouse position is meant.
            if (wParam == VK_F10 && (state.KeyState(VK_SHIFT) & 0x8000))
                SendMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                             static_cast<LPARAM>(static_cast<DWORD>(0xFFFFFFFFu)));
            return 0;
        // The inside check keeps the focus on a child that already has it, for instance one set by
        // the window's own handler before it called the default.
        case WM_ACTIVATE:
            // An activated window takes the focus unless it is already inside it.
            if (LOWORD(wParam) != WA_INACTIVE && !IsAncestorOrSelf(window, state.Focus()))
                MoveFocus(window);
            return 0;
        case WM_NCACTIVATE:
            // The caption's colour follows activation.
            WindowTable::Instance().With(window, [](WindowRecord& record) {
                // A client top of 0 leaves no room above the client area for a caption, so there
                // is nothing to redraw.
                if (record.client.top != 0)
                    record.frameInvalid = true;
            });
            RefreshPaintPending(window);
            // TRUE lets the change of activation go on; for a window being deactivated, FALSE
            // would mean refusing it.
            return TRUE;
        default:
            return std::nullopt;
    }
}

}  // namespace tovex::platform::user
