// Scroll bars, one model for the "ScrollBar" control (SBS_HORZ, SBS_VERT) and the bars of
// WS_HSCROLL and WS_VSCROLL: SetScrollInfo and its kin (the position clamped to
// maximum - page + 1 as Windows clamps it; a window's bar shown or hidden as its range needs,
// or disabled with SIF_DISABLENOSCROLL), ShowScrollBar (the window's client area follows),
// EnableScrollBar; the control's arrows, page areas and thumb under the mouse with
// WM_HSCROLL/WM_VSCROLL to its parent (SB_LINE*, SB_PAGE* repeated on the platform clock while
// held, SB_THUMBTRACK while dragging, SB_THUMBPOSITION and SB_ENDSCROLL at the release), its
// keys (the arrows, Page Up/Down, Home as SB_TOP, End as SB_BOTTOM) and
// WM_CTLCOLORSCROLLBAR. A window's own bars are drawn in its frame from the same model and
// answer the mouse as the control does: a press on either is served by one loop until the
// release (from the control's WM_LBUTTONDOWN, or the window's WM_NCLBUTTONDOWN), the control's
// parent or the window itself told; a disabled arrow takes no press.
#include "controls/ScrollBars.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "controls/ControlState.h"
#include "controls/SystemClasses.h"
#include "input/InputScript.h"
#include "system/CallFailure.h"
#include "wingdi.h"

namespace tovex::platform::user {

int ApplyScrollInfo(ScrollModel& model, const SCROLLINFO& info) {
    if ((info.fMask & SIF_RANGE) != 0) {
        // A reversed or too wide range makes the range 0-0, as Windows (and Wine) makes it.
        const long long span = static_cast<long long>(info.nMax) - info.nMin;
        const bool valid = span >= 0 && span < 0x80000000LL;
        model.minimum = valid ? info.nMin : 0;
        model.maximum = valid ? info.nMax : 0;
    }
    if ((info.fMask & SIF_PAGE) != 0)
        model.page = info.nPage;
    if ((info.fMask & SIF_POS) != 0)
        model.position = info.nPos;
    const long long span = static_cast<long long>(model.maximum) - model.minimum + 1;
    if (static_cast<long long>(model.page) > span)
        model.page = static_cast<UINT>(span);
    const long long highest =
        static_cast<long long>(model.maximum) - std::max<long long>(0, model.page - 1LL);
    model.position = static_cast<int>(std::clamp<long long>(
        model.position, model.minimum, std::max<long long>(highest, model.minimum)));
    return model.position;
}

void ReadScrollInfo(const ScrollModel& model, SCROLLINFO& info) {
    if ((info.fMask & SIF_RANGE) != 0) {
        info.nMin = model.minimum;
        info.nMax = model.maximum;
    }
    if ((info.fMask & SIF_PAGE) != 0)
        info.nPage = model.page;
    if ((info.fMask & SIF_POS) != 0)
        info.nPos = model.position;
    if ((info.fMask & SIF_TRACKPOS) != 0 && info.cbSize == sizeof(SCROLLINFO))
        info.nTrackPos = model.tracking ? model.trackPosition : model.position;
}

ScrollLayout LayoutOf(const ScrollModel& model, LONG length, LONG thickness) {
    ScrollLayout layout;
    layout.length = length;
    layout.arrow = std::min(thickness, length / 2);
    const LONG track = std::max<LONG>(0, length - 2 * layout.arrow);
    const long long range = static_cast<long long>(model.maximum) - model.minimum;
    const long long travel = range - std::max<long long>(0, model.page - 1LL);
    if (track < 8 || travel <= 0 ||
        (model.page != 0 && static_cast<long long>(model.page) > range)) {
        layout.thumbLength = 0;  // no thumb: nothing to scroll, or no room
        layout.thumbStart = layout.arrow;
        return layout;
    }
    LONG thumb = thickness;
    if (model.page != 0)
        thumb = static_cast<LONG>(
            std::max<long long>(8, track * static_cast<long long>(model.page) / (range + 1)));
    thumb = std::min(thumb, track);
    const int at = model.tracking ? model.trackPosition : model.position;
    layout.thumbLength = thumb;
    layout.thumbStart =
        layout.arrow +
        static_cast<LONG>((track - thumb) * (static_cast<long long>(at) - model.minimum) / travel);
    return layout;
}

void PaintScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollModel& model, bool enabled,
                    HBRUSH background) {
    FillRect(dc, &rect, background != nullptr ? background : GetSysColorBrush(COLOR_SCROLLBAR));
    const LONG length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
    const LONG thickness = vertical ? rect.right - rect.left : rect.bottom - rect.top;
    const ScrollLayout layout = LayoutOf(model, length, thickness);
    auto part = [&](LONG from, LONG to) {
        return vertical ? RECT{rect.left, rect.top + from, rect.right, rect.top + to}
                        : RECT{rect.left + from, rect.top, rect.left + to, rect.bottom};
    };
    RECT first = part(0, layout.arrow);
    RECT second = part(length - layout.arrow, length);
    const UINT inactive = enabled ? 0u : DFCS_INACTIVE;
    DrawFrameControl(
        dc, &first, DFC_SCROLL,
        (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) |
            ((model.disabledArrows & ESB_DISABLE_LEFT) != 0 ? DFCS_INACTIVE : inactive));
    DrawFrameControl(
        dc, &second, DFC_SCROLL,
        (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) |
            ((model.disabledArrows & ESB_DISABLE_RIGHT) != 0 ? DFCS_INACTIVE : inactive));
    if (enabled && layout.thumbLength > 0) {
        RECT thumb = part(layout.thumbStart, layout.thumbStart + layout.thumbLength);
        FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

// Inside a namespace of its own: unity builds put the controls' files into one unit.
namespace scrolling {
namespace {

constexpr UINT_PTR kRepeatTimer = 0x5C01;
constexpr UINT kFirstRepeatMs = 200;
constexpr UINT kRepeatMs = 50;

// The bars of windows (SB_HORZ, SB_VERT), kept from the first call that names them.
struct WindowBars {
    ScrollModel bars[2];
};

struct BarTable {
    std::mutex lock;
    std::unordered_map<HWND, WindowBars> windows;
};

BarTable& Bars() {
    static BarTable* table = new BarTable;  // used by windows that may outlive static destruction
    return *table;
}

enum class Part { None, First, Second, PageBefore, PageAfter, Thumb };

struct ScrollControlState {
    static constexpr char kKind = 0;
    ScrollModel model;
    bool focused = false;
};

bool IsVerticalControl(HWND control) {
    return (static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & SBS_VERT) != 0;
}

DWORD StyleBit(int bar) {
    return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
}

void RedrawFrame(HWND window) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Shows or hides a window's bars; the frame (and so the client area) follows.
void ShowWindowBars(HWND window, DWORD bits, bool show) {
    const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD wanted = show ? style | bits : style & ~bits;
    if (wanted == style)
        return;
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(wanted));
    RedrawFrame(window);
}

Part PartAt(const ScrollModel& model, LONG along, LONG length, LONG thickness) {
    const ScrollLayout layout = LayoutOf(model, length, thickness);
    if (along < 0 || along >= length)
        return Part::None;
    if (along < layout.arrow)
        return Part::First;
    if (along >= length - layout.arrow)
        return Part::Second;
    if (layout.thumbLength == 0)
        return Part::None;
    if (along < layout.thumbStart)
        return Part::PageBefore;
    if (along >= layout.thumbStart + layout.thumbLength)
        return Part::PageAfter;
    return Part::Thumb;
}

void Announce(HWND control, WORD code, int position = 0) {
    HWND parent = GetParent(control);
    if (parent == nullptr)
        return;
    SendMessageA(parent, IsVerticalControl(control) ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(control));
}

WORD CodeOf(Part part) {
    switch (part) {
        case Part::First:
            return SB_LINEUP;
        case Part::Second:
            return SB_LINEDOWN;
        case Part::PageBefore:
            return SB_PAGEUP;
        default:
            return SB_PAGEDOWN;
    }
}

void Metrics(HWND control, LONG& length, LONG& thickness) {
    RECT client{};
    GetClientRect(control, &client);
    const bool vertical = IsVerticalControl(control);
    length = vertical ? client.bottom : client.right;
    thickness = vertical ? client.right : client.bottom;
}

// The position a thumb whose start lies at `start` stands for.
int PositionForThumb(const ScrollModel& model, LONG start, LONG length, LONG thickness) {
    const ScrollLayout layout = LayoutOf(model, length, thickness);
    const LONG track = length - 2 * layout.arrow - layout.thumbLength;
    const long long travel = static_cast<long long>(model.maximum) - model.minimum -
                             std::max<long long>(0, model.page - 1LL);
    if (track <= 0 || travel <= 0)
        return model.minimum;
    const LONG offset = std::clamp<LONG>(start - layout.arrow, 0, track);
    return static_cast<int>(model.minimum + (offset * travel + track / 2) / track);
}

bool ValidSize(UINT size) {
    // Windows takes the record with and without its last field.
    return size == sizeof(SCROLLINFO) || size == sizeof(SCROLLINFO) - sizeof(int);
}

// A window's own bar (SB_HORZ or SB_VERT), made with the defaults when first named.
ScrollModel WindowBar(HWND window, int bar) {
    BarTable& table = Bars();
    std::lock_guard lock(table.lock);
    return table.windows[window].bars[bar];
}

void StoreWindowBar(HWND window, int bar, const ScrollModel& model) {
    BarTable& table = Bars();
    std::lock_guard lock(table.lock);
    table.windows[window].bars[bar] = model;
}

bool HasWindowBar(HWND window, int bar) {
    {
        BarTable& table = Bars();
        std::lock_guard lock(table.lock);
        if (table.windows.count(window) != 0)
            return true;
    }
    return (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & StyleBit(bar)) != 0;
}

// A press on a bar, the control's or a window's own, served by one loop: what it works on
// (the control, whose parent is told, or the window itself, told with lParam 0), the part
// held, where the mouse is along the bar and, for the thumb, where it was taken.
struct BarTrack {
    HWND window = nullptr;  // the control, or the window that has the bar
    int bar = SB_CTL;       // SB_CTL, SB_HORZ or SB_VERT
    Part held = Part::None;
    LONG along = 0;
    LONG grabOffset = 0;
    LONG length = 0;
    LONG thickness = 0;

    static BarTrack OfControl(HWND control) {
        BarTrack track;
        track.window = control;
        Metrics(control, track.length, track.thickness);
        return track;
    }
    // The bars start where the client area starts.
    static BarTrack OfWindow(HWND window, int bar) {
        BarTrack track;
        track.window = window;
        track.bar = bar;
        RECT client{};
        GetClientRect(window, &client);
        track.length = bar == SB_VERT ? client.bottom : client.right;
        track.thickness = GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
        return track;
    }

    bool Vertical() const { return bar == SB_CTL ? IsVerticalControl(window) : bar == SB_VERT; }
    // Where a client point of the window lies along the bar.
    LONG AlongOf(POINT client) const { return Vertical() ? client.y : client.x; }

    // The bar's model as it is now (a control gone reads as the default one).
    ScrollModel Model() const {
        if (bar != SB_CTL)
            return WindowBar(window, bar);
        auto state = StateOf<ScrollControlState>(window);
        return state ? state->model : ScrollModel{};
    }
    void Store(const ScrollModel& model) const {
        if (bar != SB_CTL) {
            StoreWindowBar(window, bar, model);
        } else if (auto state = StateOf<ScrollControlState>(window)) {
            state->model = model;
        }
    }
    void Redraw() const {
        if (bar == SB_CTL)
            InvalidateRect(window, nullptr, FALSE);
        else
            RedrawFrame(window);
    }
    void Announce(WORD code, int position = 0) const {
        if (bar == SB_CTL) {
            scrolling::Announce(window, code, position);
            return;
        }
        SendMessageA(window, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
                     MAKEWPARAM(code, static_cast<WORD>(position)), 0);
    }
};

void MoveThumb(BarTrack& track) {
    ScrollModel model = track.Model();
    const int position =
        PositionForThumb(model, track.along - track.grabOffset, track.length, track.thickness);
    if (position == model.trackPosition)
        return;
    model.trackPosition = position;
    track.Store(model);
    track.Redraw();
    if (IsWindow(track.window))
        track.Announce(SB_THUMBTRACK, position);
}

// Repeats the press while the mouse stays on the part held.
void Repeat(const BarTrack& track) {
    if (track.held == Part::Thumb)
        return;
    if (PartAt(track.Model(), track.along, track.length, track.thickness) == track.held)
        track.Announce(CodeOf(track.held));
    if (IsWindow(track.window))
        SetTimer(track.window, kRepeatTimer, kRepeatMs, nullptr);
}

// The loop that serves a press until the release, as Windows serves it: the mouse messages
// of the bar's window and the repeat timer are the bar's; everything else is dispatched. A
// script of input used up with the button still down ends it as a release.
void ServeTrack(BarTrack& track) {
    while (IsWindow(track.window) && GetCapture() == track.window) {
        MSG message{};
        // A repeat that is due comes before any further input, as time passes while held.
        if (PeekMessageA(&message, track.window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            if (message.wParam == kRepeatTimer)
                Repeat(track);
            else
                DispatchMessageA(&message);
            continue;
        }
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && InputScriptUsedUp())
            break;
        if (!GetMessageA(&message, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(message.wParam));  // left for the loop outside
            break;
        }
        if (message.hwnd != track.window) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        const POINT client{static_cast<SHORT>(LOWORD(message.lParam)),
                           static_cast<SHORT>(HIWORD(message.lParam))};
        if (message.message == WM_LBUTTONUP)
            break;
        if (message.message == WM_MOUSEMOVE) {
            track.along = track.AlongOf(client);
            if (track.held == Part::Thumb)
                MoveThumb(track);
            continue;
        }
        if (message.message == WM_TIMER && message.wParam == kRepeatTimer) {
            Repeat(track);
            continue;
        }
        if (message.message == WM_LBUTTONDOWN || message.message == WM_LBUTTONDBLCLK)
            continue;  // the button is down already
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// A press at a client point of the bar's window: an arrow or page area tells its code at once
// and again while held, the thumb follows the mouse; SB_THUMBPOSITION (for the thumb) and
// SB_ENDSCROLL at the release. A press on an arrow that EnableScrollBar disabled, or on no
// part, is not taken.
void TrackPress(BarTrack track, POINT client) {
    track.along = track.AlongOf(client);
    ScrollModel model = track.Model();
    track.held = PartAt(model, track.along, track.length, track.thickness);
    if (track.held == Part::None ||
        (track.held == Part::First && (model.disabledArrows & ESB_DISABLE_LTUP) != 0) ||
        (track.held == Part::Second && (model.disabledArrows & ESB_DISABLE_RTDN) != 0))
        return;
    HWND window = track.window;
    if (track.bar == SB_CTL && (GetWindowLongA(window, GWL_STYLE) & WS_TABSTOP) != 0)
        SetFocus(window);
    if (!IsWindow(window))
        return;
    SetCapture(window);
    if (track.held == Part::Thumb) {
        model.tracking = true;
        model.trackPosition = model.position;
        track.Store(model);
        track.grabOffset = track.along - LayoutOf(model, track.length, track.thickness).thumbStart;
    } else {
        track.Announce(CodeOf(track.held));
        if (IsWindow(window))
            SetTimer(window, kRepeatTimer, kFirstRepeatMs, nullptr);
    }
    ServeTrack(track);
    if (!IsWindow(window))
        return;
    KillTimer(window, kRepeatTimer);
    if (GetCapture() == window)
        ReleaseCapture();
    if (track.held == Part::Thumb) {
        model = track.Model();
        model.tracking = false;
        track.Store(model);
        track.Announce(SB_THUMBPOSITION, model.trackPosition);
    }
    if (IsWindow(window))
        track.Announce(SB_ENDSCROLL);
    if (IsWindow(window))
        track.Redraw();
}

LRESULT HandleControl(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        AttachNewState<ScrollControlState>(control);
        return DefWindowProcA(control, message, wParam, lParam);
    }
    auto state = StateOf<ScrollControlState>(control);  // held while the message is handled
    if (!state)
        return DefWindowProcA(control, message, wParam, lParam);
    ScrollModel& model = state->model;
    switch (message) {
        case WM_NCDESTROY:
            DetachControlState(control);
            return DefWindowProcA(control, message, wParam, lParam);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(control, &paint);
            if (dc != nullptr) {
                RECT client{};
                GetClientRect(control, &client);
                HBRUSH brush = nullptr;
                if (GetParent(control) != nullptr)
                    brush = reinterpret_cast<HBRUSH>(SendMessageA(
                        GetParent(control), WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(dc),
                        reinterpret_cast<LPARAM>(control)));
                PaintScrollBar(dc, client, IsVerticalControl(control), model,
                               IsWindowEnabled(control) != FALSE, brush);
            }
            EndPaint(control, &paint);
            return 0;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            state->focused = message == WM_SETFOCUS;
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            TrackPress(BarTrack::OfControl(control), at);
            return 0;
        }
        case WM_KEYDOWN: {
            WORD code = 0xFFFF;
            switch (wParam) {
                case VK_UP:
                case VK_LEFT:
                    code = SB_LINEUP;
                    break;
                case VK_DOWN:
                case VK_RIGHT:
                    code = SB_LINEDOWN;
                    break;
                case VK_PRIOR:
                    code = SB_PAGEUP;
                    break;
                case VK_NEXT:
                    code = SB_PAGEDOWN;
                    break;
                case VK_HOME:
                    code = SB_TOP;
                    break;
                case VK_END:
                    code = SB_BOTTOM;
                    break;
                default:
                    return 0;
            }
            Announce(control, code);
            if (IsWindow(control))
                Announce(control, SB_ENDSCROLL);
            return 0;
        }
        case SBM_SETPOS: {
            const int old = model.position;
            SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
            ApplyScrollInfo(model, info);
            if (lParam != 0)
                InvalidateRect(control, nullptr, FALSE);
            return old;
        }
        case SBM_GETPOS:
            return model.position;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW: {
            const int old = model.position;
            SCROLLINFO info{
                sizeof info, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0,
                0,           0};
            ApplyScrollInfo(model, info);
            if (message == SBM_SETRANGEREDRAW)
                InvalidateRect(control, nullptr, FALSE);
            return old;
        }
        case SBM_GETRANGE:
            if (wParam != 0)
                *reinterpret_cast<int*>(wParam) = model.minimum;
            if (lParam != 0)
                *reinterpret_cast<int*>(lParam) = model.maximum;
            return 0;
        case SBM_ENABLE_ARROWS: {
            const UINT arrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
            if (arrows == model.disabledArrows)
                return FALSE;
            model.disabledArrows = arrows;
            InvalidateRect(control, nullptr, FALSE);
            return TRUE;
        }
        case SBM_SETSCROLLINFO: {
            const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
            if (info == nullptr)
                return 0;
            const int position = ApplyScrollInfo(model, *info);
            if ((info->fMask & SIF_DISABLENOSCROLL) != 0)
                model.disabledArrows =
                    LayoutOf(model, 100, 10).thumbLength == 0 ? ESB_DISABLE_BOTH : 0u;
            if (wParam != 0)
                InvalidateRect(control, nullptr, FALSE);
            return position;
        }
        case SBM_GETSCROLLINFO: {
            auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
            if (info == nullptr)
                return FALSE;
            ReadScrollInfo(model, *info);
            return TRUE;
        }
        default:
            return DefWindowProcA(control, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace scrolling

void ForgetWindowScrollBars(HWND window) {
    scrolling::BarTable& table = scrolling::Bars();
    std::lock_guard lock(table.lock);
    table.windows.erase(window);
}

void TrackWindowScrollBar(HWND window, int bar, POINT screen) {
    using namespace scrolling;
    if ((bar != SB_HORZ && bar != SB_VERT) || !IsWindowEnabled(window) ||
        (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & StyleBit(bar)) == 0)
        return;
    POINT at = screen;
    ScreenToClient(window, &at);
    TrackPress(BarTrack::OfWindow(window, bar), at);
}

void PaintWindowScrollBar(HWND window, HDC dc, const RECT& rect, int bar) {
    const ScrollModel model = scrolling::WindowBar(window, bar);
    PaintScrollBar(dc, rect, bar == SB_VERT, model, IsWindowEnabled(window) != FALSE, nullptr);
}

LRESULT CALLBACK ScrollBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return scrolling::HandleControl(window, message, wParam, lParam);
}

}  // namespace tovex::platform::user

using namespace tovex::platform::user;
using tovex::platform::FailWith;

int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
    if (lpsi == nullptr || !scrolling::ValidSize(lpsi->cbSize) || !IsWindow(hwnd))
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    if (nBar == SB_CTL)
        return static_cast<int>(SendMessageA(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw),
                                             reinterpret_cast<LPARAM>(lpsi)));
    if (nBar != SB_HORZ && nBar != SB_VERT)
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    ScrollModel model = scrolling::WindowBar(hwnd, nBar);
    const int position = ApplyScrollInfo(model, *lpsi);
    scrolling::StoreWindowBar(hwnd, nBar, model);
    if ((lpsi->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)) != 0) {
        // A bar with nothing to scroll goes, unless SIF_DISABLENOSCROLL keeps it disabled.
        const bool needed = LayoutOf(model, 1000, 17).thumbLength != 0;
        if ((lpsi->fMask & SIF_DISABLENOSCROLL) != 0) {
            scrolling::ShowWindowBars(hwnd, scrolling::StyleBit(nBar), true);
            model.disabledArrows = needed ? 0u : ESB_DISABLE_BOTH;
            scrolling::StoreWindowBar(hwnd, nBar, model);
        } else {
            scrolling::ShowWindowBars(hwnd, scrolling::StyleBit(nBar), needed);
        }
    }
    if (redraw)
        scrolling::RedrawFrame(hwnd);
    return position;
}

// ERROR_NO_SCROLLBARS: the window has no such bar.
constexpr DWORD kNoScrollBars = 1447;

BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
    if (lpsi == nullptr || !scrolling::ValidSize(lpsi->cbSize) || !IsWindow(hwnd))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (nBar == SB_CTL)
        return static_cast<BOOL>(
            SendMessageA(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    if ((nBar != SB_HORZ && nBar != SB_VERT) || !scrolling::HasWindowBar(hwnd, nBar))
        return FailWith(kNoScrollBars, FALSE);
    ReadScrollInfo(scrolling::WindowBar(hwnd, nBar), *lpsi);
    return TRUE;
}

int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    SCROLLINFO old{sizeof old, SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, nBar, &old) && nBar != SB_HORZ && nBar != SB_VERT)
        return 0;
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(hWnd, nBar, &info, bRedraw);
    return old.nPos;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar) {
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, nBar, &info) ? info.nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    SCROLLINFO info{sizeof info, SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(hWnd, nBar, &info, bRedraw);
    return IsWindow(hWnd);
}

BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
    SCROLLINFO info{sizeof info, SIF_RANGE, 0, 0, 0, 0, 0};
    const BOOL known = GetScrollInfo(hWnd, nBar, &info);
    if (lpMinPos != nullptr)
        *lpMinPos = known ? info.nMin : 0;
    if (lpMaxPos != nullptr)
        *lpMaxPos = known ? info.nMax : 0;
    return known;
}

BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    if (!IsWindow(hWnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    switch (wBar) {
        case SB_CTL:
            ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
            return TRUE;
        case SB_HORZ:
        case SB_VERT:
            scrolling::ShowWindowBars(hWnd, scrolling::StyleBit(wBar), bShow != FALSE);
            return TRUE;
        case SB_BOTH:
            scrolling::ShowWindowBars(hWnd, WS_HSCROLL | WS_VSCROLL, bShow != FALSE);
            return TRUE;
        default:
            return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
}

BOOL WINAPI EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
    if (!IsWindow(hWnd))
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    const UINT arrows = wArrows & ESB_DISABLE_BOTH;
    if (wSBflags == SB_CTL)
        return static_cast<BOOL>(SendMessageA(hWnd, SBM_ENABLE_ARROWS, arrows, 0));
    bool changed = false;
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (wSBflags != SB_BOTH && static_cast<int>(wSBflags) != bar)
            continue;
        ScrollModel model = scrolling::WindowBar(hWnd, bar);
        changed = changed || model.disabledArrows != arrows;
        model.disabledArrows = arrows;
        scrolling::StoreWindowBar(hWnd, bar, model);
    }
    if (changed)
        scrolling::RedrawFrame(hWnd);
    return changed ? TRUE : FALSE;
}
