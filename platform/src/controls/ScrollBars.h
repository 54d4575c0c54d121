// The one model of scroll bars: the "ScrollBar" control's and the bars of WS_HSCROLL and
// WS_VSCROLL, with their geometry (arrows, track, thumb) and their drawing.
#pragma once

#include "windef.h"
#include "winuser.h"

namespace tovex::platform::user {

struct ScrollModel {
    int minimum = 0;
    int maximum = 100;
    UINT page = 0;
    int position = 0;
    int trackPosition = 0;
    bool tracking = false;
    UINT disabledArrows = 0;  // ESB_DISABLE_ bits
};

// Sets a model as SetScrollInfo does (a page no larger than the range, the position within
// minimum ... maximum - page + 1); answers the position.
int ApplyScrollInfo(ScrollModel& model, const SCROLLINFO& info);
// Fills the fields of `info.fMask` from a model as GetScrollInfo does (the track position
// only into a record that has that field).
void ReadScrollInfo(const ScrollModel& model, SCROLLINFO& info);

// The parts of a bar of this length along its axis and this thickness.
struct ScrollLayout {
    LONG arrow = 0;       // each arrow's length
    LONG thumbStart = 0;  // from the bar's start
    LONG thumbLength = 0;
    LONG length = 0;
};
ScrollLayout LayoutOf(const ScrollModel& model, LONG length, LONG thickness);

// Draws a bar into `rect` of the DC.
void PaintScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollModel& model, bool enabled,
                    HBRUSH background);

// Forgets a window's own bars (the window is gone).
void ForgetWindowScrollBars(HWND window);

// A press on a window's own bar (SB_HORZ or SB_VERT) at this screen point, as
// DefWindowProcA's WM_NCLBUTTONDOWN on HTHSCROLL/HTVSCROLL serves it: WM_HSCROLL/WM_VSCROLL to
// the window (lParam 0) for the arrows and page areas, repeated on the platform clock while
// held, SB_THUMBTRACK while the thumb is dragged, SB_THUMBPOSITION and SB_ENDSCROLL at the
// release; returns after the release (the capture held until then). The loop is the one a
// press on the scroll bar control runs: an arrow disabled by EnableScrollBar takes no press in
// either.
void TrackWindowScrollBar(HWND window, int bar, POINT screen);

// Draws a window's own bar (SB_HORZ or SB_VERT) into `rect` of its window DC.
void PaintWindowScrollBar(HWND window, HDC dc, const RECT& rect, int bar);

}  // namespace tovex::platform::user
