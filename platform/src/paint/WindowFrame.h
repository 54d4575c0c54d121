// The frame of a window: how wide its border, caption, edges and scroll bars are for its
// styles (Windows 10's sizes at 96 dots per inch), where the caption's boxes sit, and what
// the default window procedure answers to WM_NCCALCSIZE and WM_NCHITTEST.
#pragma once

#include "windef.h"

namespace tovex::platform::user {

// How far the client area lies inside the window on each side.
struct FrameInsets {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// The frame for these styles. `scrollBars` adds room for WS_HSCROLL and WS_VSCROLL, as
// WM_NCCALCSIZE does and AdjustWindowRectEx does not; `menu` adds a menu bar's height.
FrameInsets FrameOf(DWORD style, DWORD exStyle, bool menu, bool scrollBars);

// Only the outer border (without caption, edges or scroll bars): where the caption starts.
FrameInsets BorderOf(DWORD style, DWORD exStyle);

// The caption and its boxes in window coordinates (relative to the window's top-left corner)
// for a window of this size; empty rectangles where the window has none.
struct CaptionLayout {
    RECT caption{};
    RECT closeBox{};
    RECT helpBox{};
};
CaptionLayout CaptionOf(DWORD style, DWORD exStyle, LONG width);

// The styles Windows gives a new window: an overlapped top-level window always has a caption
// and clips its siblings; the window edge follows the frame.
void FixCreationStyles(DWORD& style, DWORD& exStyle, bool topLevel);

// WM_NCCALCSIZE of the default window procedure: the client area of the proposed window
// rectangle (the first rectangle when wParam is TRUE).
LRESULT DefaultCalcSize(HWND window, WPARAM wParam, LPARAM lParam);

// WM_NCHITTEST of the default window procedure for a point on the screen.
LRESULT DefaultHitTest(HWND window, POINT screen);

// A coordinate as Windows packs it into 16 bits: clamped to -32768 ... 32767, never wrapped.
WORD ClampToWord(LONG value);

}  // namespace tovex::platform::user
