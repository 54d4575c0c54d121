// Where windows are: their rectangles on the screen, the origins of their client areas, and
// the one road by which a window moves, changes size, shows, hides or changes its place in the
// z-order (SetWindowPos and everything built on it), with the messages Windows sends on it.
#pragma once

#include "windef.h"
#include "winuser.h"

namespace tovex::platform::user {

// The window's rectangle in screen coordinates; false for an unknown window.
bool ScreenRectOf(HWND window, RECT& rect);

// The top-left corner of the window's client area in screen coordinates (the desktop's is
// (0, 0)); false for an unknown window.
bool ClientOriginOf(HWND window, POINT& origin);

// SetWindowPos: WM_WINDOWPOSCHANGING (whose changes are honoured), WM_NCCALCSIZE when the
// size or frame changes, the change itself, then WM_WINDOWPOSCHANGED. Sets the last error and
// returns FALSE for an unknown window.
BOOL PositionWindow(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);

// WM_SIZE (with its kind) and WM_MOVE from the window's present geometry, as the default
// window procedure sends them after WM_WINDOWPOSCHANGED and a window gets them when first
// shown.
void SendSizeAndMove(HWND window, bool size, bool move);

// WM_NCCALCSIZE at creation (wParam FALSE): sets the client area from the answer.
void CalculateClientArea(HWND window);

// WM_WINDOWPOSCHANGED of the default window procedure.
void DefaultPositionChanged(HWND window, const WINDOWPOS* position);

// Flags Windows adds to the WM_WINDOWPOSCHANGED record when the client area kept its size
// or place.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

}  // namespace tovex::platform::user
