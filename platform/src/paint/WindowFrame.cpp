// Frames of windows: the sizes of borders, captions and edges, the caption's boxes, and the
// default answers to WM_NCCALCSIZE and WM_NCHITTEST.
#include "paint/WindowFrame.h"

#include <algorithm>

#include "paint/WindowGeometry.h"
#include "user/WindowTable.h"
#include "winuser.h"

namespace tovex::platform::user {
namespace {

// A captioned window passes the second test, since WS_CAPTION is WS_BORDER and WS_DLGFRAME
// together.
bool HasThickFrame(DWORD style) {
    // WS_DLGFRAME alone (without WS_BORDER) wins over the sizing frame, as on Windows.
    return (style & WS_THICKFRAME) != 0 && (style & (WS_DLGFRAME | WS_BORDER)) != WS_DLGFRAME;
}

// WS_CAPTION contains WS_DLGFRAME, so a captioned window without a sizing frame counts as a dialog
// frame too.
bool HasDialogFrame(DWORD style, DWORD exStyle) {
    return (exStyle & WS_EX_DLGMODALFRAME) != 0 ||
           ((style & WS_DLGFRAME) != 0 && (style & WS_THICKFRAME) == 0);
}

void Inset(FrameInsets& frame, LONG x, LONG y) {
    frame.left += x;
    frame.right += x;
    frame.top += y;
    frame.bottom += y;
}

// The right and bottom edges are outside, so an empty rectangle holds no point. DefaultHitTest
// relies on this for a caption or box that the window does not have.
bool Inside(const RECT& rect, POINT point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

}  // namespace

// One kind of border applies at most, and the order decides: a window with both a sizing frame and
// WS_EX_DLGMODALFRAME gets the sizing frame's widths. Without a matching style all four insets
// stay 0.
FrameInsets BorderOf(DWORD style, DWORD exStyle) {
    FrameInsets frame;
    if (HasThickFrame(style))
        Inset(frame, GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER),
              GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER));
    else if (HasDialogFrame(style, exStyle))
        Inset(frame, GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME));
    else if (style & WS_BORDER)
        Inset(frame, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
    return frame;
}

FrameInsets FrameOf(DWORD style, DWORD exStyle, bool menu, bool scrollBars) {
    FrameInsets frame = BorderOf(style, exStyle);
    // WS_CAPTION is two bits and both must be set; a test for nonzero would also accept WS_BORDER
    // alone.
    if ((style & WS_CAPTION) == WS_CAPTION)
        frame.top += GetSystemMetrics(SM_CYCAPTION);
    if (menu)
        frame.top += GetSystemMetrics(SM_CYMENU);
    if (exStyle & WS_EX_CLIENTEDGE)
        Inset(frame, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
    if (exStyle & WS_EX_STATICEDGE)
        Inset(frame, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER));
    if (scrollBars) {
        if (style & WS_VSCROLL)
            frame.right += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL)
            frame.bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
    return frame;
}

CaptionLayout CaptionOf(DWORD style, DWORD exStyle, LONG width) {
    CaptionLayout layout;
    if ((style & WS_CAPTION) != WS_CAPTION)
        return layout;
    const FrameInsets border = BorderOf(style, exStyle);
    const LONG height = GetSystemMetrics(SM_CYCAPTION);
    // The caption starts inside the outer border. With borders of 8 and a caption height of 23, a
    // window 400 wide gets (8, 8)-(392, 31).
    layout.caption = RECT{border.left, border.top, width - border.right, border.top + height};
    if ((style & WS_SYSMENU) == 0)
        return layout;
    // The boxes sit at the right end of the caption, one pixel inside it.
    const LONG boxWidth = GetSystemMetrics(SM_CXSIZE);
    // The box ends at least one pixel above the caption's lower edge: a caption 23 high limits it
    // to 22.
    const LONG boxHeight = std::min<LONG>(GetSystemMetrics(SM_CYSIZE), height - 1);
    const LONG top = layout.caption.top;
    layout.closeBox =
        RECT{layout.caption.right - boxWidth, top, layout.caption.right, top + boxHeight};
    // The help box is placed from the close box's left edge, so it exists only beside one; without
    // WS_SYSMENU the return above has left both empty.
    if (exStyle & WS_EX_CONTEXTHELP)
        layout.helpBox =
            RECT{layout.closeBox.left - boxWidth, top, layout.closeBox.left, top + boxHeight};
    return layout;
}

void FixCreationStyles(DWORD& style, DWORD& exStyle, bool topLevel) {
    // WS_OVERLAPPED is 0, so an overlapped window can be told only by its having neither WS_CHILD
    // nor WS_POPUP.
    if (topLevel && (style & (WS_CHILD | WS_POPUP)) == 0)
        style |= WS_CAPTION | WS_CLIPSIBLINGS;
    if ((exStyle & WS_EX_DLGMODALFRAME) != 0 || (style & WS_THICKFRAME) != 0 ||
        (style & (WS_DLGFRAME | WS_BORDER)) == WS_DLGFRAME)
        exStyle |= WS_EX_WINDOWEDGE;
    else
        exStyle &= ~WS_EX_WINDOWEDGE;
}

// With wParam TRUE, lParam points to NCCALCSIZE_PARAMS, whose first member is rgrc[0], so one cast
// serves both forms.
LRESULT DefaultCalcSize(HWND window, WPARAM /*wParam*/, LPARAM lParam) {
    // Both forms start with the proposed window rectangle, which becomes the client area.
    auto* rect = reinterpret_cast<RECT*>(lParam);
    if (rect == nullptr)
        return 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    if (!WindowTable::Instance().With(window, [&](WindowRecord& record) {
            style = record.style;
            exStyle = record.exStyle;
        }))
        return 0;
    const FrameInsets frame = FrameOf(style, exStyle, false, true);
    rect->left += frame.left;
    rect->top += frame.top;
    // A window smaller than its frame gets an empty client area, never an inverted one: from 0 to
    // 10 with insets of 8, left becomes 8 and right is max(8, 2) = 8.
    rect->right = std::max(rect->left, rect->right - frame.right);
    rect->bottom = std::max(rect->top, rect->bottom - frame.bottom);
    return 0;
}

LRESULT DefaultHitTest(HWND window, POINT screen) {
    RECT bounds{};
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT client{};
    if (!ScreenRectOf(window, bounds) ||
        !WindowTable::Instance().With(window, [&](WindowRecord& record) {
            style = record.style;
            exStyle = record.exStyle;
            client = record.client;
        }))
        return HTNOWHERE;
    if (!Inside(bounds, screen))
        return HTNOWHERE;
    // The stored client rectangle and those of CaptionOf are relative to the window's corner, so
    // the screen point is brought to the same origin first.
    const POINT at{screen.x - bounds.left, screen.y - bounds.top};
    if (Inside(client, at))
        return HTCLIENT;
    const CaptionLayout caption = CaptionOf(style, exStyle, bounds.right - bounds.left);
    // The boxes lie within the caption rectangle, so they must be tried before it or they would
    // answer HTCAPTION.
    if (Inside(caption.closeBox, at))
        return HTCLOSE;
    if (Inside(caption.helpBox, at))
        return HTHELP;
    if (Inside(caption.caption, at))
        return HTCAPTION;
    // Scroll bars lie between the client area and the frame.
    const FrameInsets inner = FrameOf(style, exStyle, false, false);
    const LONG width = bounds.right - bounds.left;
    const LONG height = bounds.bottom - bounds.top;
    // Leaving the scroll bars out of these insets keeps their strips inside this rectangle. A
    // point in it that is past the client's right or bottom edge can then be told from one on the
    // border.
    const RECT insideFrame{inner.left, inner.top, width - inner.right, height - inner.bottom};
    if (Inside(insideFrame, at)) {
        if ((style & WS_VSCROLL) && at.x >= client.right)
            return HTVSCROLL;
        if ((style & WS_HSCROLL) && at.y >= client.bottom)
            return HTHSCROLL;
    }
    return HTBORDER;
}

// Clamping comes before the narrowing cast: 40000 gives 32767 and not a negative coordinate, while
// -5 keeps its sign as the bits 0xFFFB.
WORD ClampToWord(LONG value) {
    return static_cast<WORD>(static_cast<SHORT>(std::clamp<LONG>(value, -32768, 32767)));
}

}  // namespace tovex::platform::user
