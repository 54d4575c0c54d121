// Where input goes, as Windows sends it: a mouse event to the capture window or to the window
// under the pointer (with WM_SETCURSOR, WM_MOUSEACTIVATE and the hit test first), as a client
// or non-client message; a key to the focus window (or the active one) with Windows' lParam;
// activation with WM_NCACTIVATE and WM_ACTIVATE; and the default window procedure's answers
// to input (help, context menus, the caption's boxes, cursors).
#pragma once

#include <optional>

#include "windef.h"
#include "winuser.h"

namespace tovex::platform::user {

enum class MouseAction { Move, LeftDown, LeftUp, RightDown, RightUp };

// Delivers one mouse event at a point of the screen, on the calling thread (the thread of
// the window it goes to).
void DeliverMouse(MouseAction action, POINT screen);

// Delivers one key going down or up to the focus window (else the active window).
void DeliverKey(int virtualKey, bool down);

// Makes a top-level window the active one with WM_NCACTIVATE and WM_ACTIVATE (`how`:
// WA_ACTIVE or WA_CLICKACTIVE) to the window losing and the window gaining it; returns the
// previous one.
HWND ActivateWindow(HWND topLevel, WORD how);

// Moves the focus with WM_KILLFOCUS and WM_SETFOCUS; returns the previous focus window.
HWND MoveFocus(HWND window);

// The default window procedure's answer to an input message; nothing when it is not one.
std::optional<LRESULT> DefaultInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The top-level window of a window (itself when it is one); null for an unknown window.
HWND TopLevelWindowOf(HWND window);

}  // namespace tovex::platform::user
