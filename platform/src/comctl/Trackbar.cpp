// The trackbar ("msctls_trackbar32"): a range (0-100 by default), a position kept inside it,
// tick marks (automatic every TBM_SETTICFREQ steps with TBS_AUTOTICKS, or set one by one), a
// channel and a thumb. The mouse drags the thumb (TB_THUMBTRACK, then TB_THUMBPOSITION and
// TB_ENDTRACK at the release) or pages by a press on the channel (repeated on the platform
// clock while held); the keys step by the line and page sizes. Every move goes to the notify
// window as WM_HSCROLL or WM_VSCROLL with the trackbar as lParam, as Windows sends it.
//
// Geometry, along the bar's axis: the channel runs from 8 pixels after the start to 8 before
// the end, the thumb is 11 pixels wide and its centre travels from the channel's start + 5 to
// its end - 5. Across: the thumb is TBM_SETTHUMBLENGTH long (21 by default; only with
// TBS_FIXEDLENGTH may it be set; shortened to leave 10 pixels for ticks below it), 4 pixels
// from the edge (8 on the side of TBS_TOP ticks), the 4-pixel channel through its middle;
// ticks are 3 pixels (4 at the ends), 2 pixels beside it.
#include <algorithm>
#include <vector>

#include "comctl/CommonControls.h"
#include "controls/ControlState.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace trackbar {
namespace {

// Turns mouse, key, timer and TBM_ messages into changes of one TrackbarState per control.
// GeometryOf derives the layout from the client size, style and state on demand; PixelOf and
// PositionAt convert between positions and pixels on that layout, so drawing and mouse handling
// share the same arithmetic. Moves by the user go through MoveTo, which stores, invalidates and
// then notifies, whereas TBM_SETPOS and the range messages change the position silently. A press
// starts either dragging or paging, and the release or a loss of capture ends it.
constexpr UINT_PTR kPageTimer = 0x7B01;
constexpr UINT kFirstRepeatMs = 200;
constexpr UINT kRepeatMs = 50;
constexpr LONG kChannelMargin = 8;
constexpr LONG kThumbWidth = 11;
// 11 / 2 = 5, so the thumb covers its centre pixel and 5 pixels on either side.
constexpr LONG kThumbHalf = kThumbWidth / 2;
constexpr UINT kDefaultThumbLength = 21;

// Holds values in the caller's units; apart from `grabOffset`, which is in pixels along the axis,
// and `thumbLength`, in pixels across it, nothing here depends on the window's size.
struct TrackbarState {
    static constexpr char kKind = 0;
    LONG minimum = 0;
    LONG maximum = 100;
    LONG position = 0;
    LONG lineSize = 1;
    LONG pageSize = 20;
    UINT ticFrequency = 1;
    // The length asked for; GeometryOf may give the thumb less in a thin control.
    UINT thumbLength = kDefaultThumbLength;
    std::vector<LONG> tics;  // the ticks between the ends, in order
    bool dragging = false;
    LONG grabOffset = 0;  // from the thumb's centre to where it was taken
    int paging = 0;       // -1 paging up, +1 down, 0 not
    // The position under the press, fixed when paging starts. Pages stop there even if the mouse
    // moves on.
    LONG pagingTarget = 0;
};

DWORD StyleOf(HWND control) {
    return static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
}

bool IsVertical(HWND control) {
    return (StyleOf(control) & TBS_VERT) != 0;
}

// The automatic ticks: every `ticFrequency` from the minimum, the ends left out (they always
// have ticks of their own).
void RecalculateTics(TrackbarState& state) {
    state.tics.clear();
    // A frequency of 0 means no ticks between the ends; the loop below would not advance with it.
    if (state.ticFrequency == 0 || state.maximum < state.minimum)
        return;
    // Counted in long long, so stepping past a maximum near the top of LONG cannot wrap round. A
    // range of 0-100 with frequency 30 gives 30, 60 and 90.
    for (long long tic = state.minimum + static_cast<long long>(state.ticFrequency);
         tic < state.maximum; tic += state.ticFrequency)
        state.tics.push_back(static_cast<LONG>(tic));
}

void DefaultPageSize(TrackbarState& state) {
    // A fifth of the range but at least 1: 0-100 gives 20, 0-3 gives 1. The subtraction is done in
    // long long because the distance between two LONGs may not fit in a LONG.
    state.pageSize = static_cast<LONG>(
        std::max<long long>(1, (static_cast<long long>(state.maximum) - state.minimum) / 5));
}

// Inside the range, as Windows keeps it: a reversed range ends at its maximum.
LONG Clamped(const TrackbarState& state, long long position) {
    // Takes long long so that callers can pass a sum that has run past LONG and still get the
    // nearer end.
    if (position < state.minimum)
        position = state.minimum;
    if (position > state.maximum)
        position = state.maximum;
    return static_cast<LONG>(position);
}

// Measured along and across the axis, so the same sums serve horizontal and vertical bars;
// Oriented turns the results into x and y at the end.
struct Geometry {
    LONG length = 0;     // along the axis
    LONG thickness = 0;  // across it
    LONG channelStart = 0, channelEnd = 0;
    LONG thumbAcross = 0;  // the thumb's start across the axis
    LONG thumbLength = 0;
};

Geometry GeometryOf(HWND control, const TrackbarState& state) {
    RECT client{};
    GetClientRect(control, &client);
    Geometry geometry;
    const bool vertical = IsVertical(control);
    geometry.length = vertical ? client.bottom : client.right;
    geometry.thickness = vertical ? client.right : client.bottom;
    geometry.channelStart = kChannelMargin;
    // The channel is at least one thumb wide. In a control 20 pixels long the end is max(19, 12) =
    // 19, which leaves a travel of 0, the case PixelOf and PositionAt test for.
    geometry.channelEnd =
        std::max(geometry.channelStart + kThumbWidth, geometry.length - kChannelMargin);
    const DWORD style = StyleOf(control);
    const bool ticksBefore = (style & TBS_NOTICKS) == 0 && (style & (TBS_TOP | TBS_BOTH)) != 0;
    // The 8 pixels hold the 4-pixel end ticks, which DrawTicks places at 2 to 6, and the gap of 2
    // before the thumb.
    geometry.thumbAcross = ticksBefore ? 8 : 4;
    // The thumb leaves room for the ticks below it (and 4 pixels to the edge).
    const bool ticksAfter =
        (style & TBS_NOTICKS) == 0 && ((style & TBS_TOP) == 0 || (style & TBS_BOTH) != 0);
    // In a control 30 pixels thick with ticks after the thumb, 30 - 4 - 10 = 16 is left, so the
    // default 21 is cut to 16; at 40 pixels the full 21 fits. The outer maximum of 4 also covers a
    // thickness too small for the margins, where the difference is negative.
    geometry.thumbLength = static_cast<LONG>(std::max<LONG>(
        4, std::min<LONG>(static_cast<LONG>(state.thumbLength),
                          geometry.thickness - geometry.thumbAcross - (ticksAfter ? 10 : 4))));
    return geometry;
}

// Swaps the axes for a vertical bar, so code that draws or reports a rectangle needs no branch of
// its own.
RECT Oriented(bool vertical, LONG alongStart, LONG alongEnd, LONG acrossStart, LONG acrossEnd) {
    return vertical ? RECT{acrossStart, alongStart, acrossEnd, alongEnd}
                    : RECT{alongStart, acrossStart, alongEnd, acrossEnd};
}

// Where the thumb's centre stands for a position.
LONG PixelOf(const Geometry& geometry, const TrackbarState& state, long long value) {
    const long long range = static_cast<long long>(state.maximum) - state.minimum;
    // The last 1 is there because channelEnd lies one past the final pixel. With a length of 200
    // the channel is 8-192 and the travel 184 - 10 - 1 = 173, so the centre runs from 13 to 186
    // and the thumb at the end covers 181-191.
    const LONG travel = geometry.channelEnd - geometry.channelStart - 2 * kThumbHalf - 1;
    const LONG first = geometry.channelStart + kThumbHalf;
    if (range <= 0 || travel <= 0)
        return first;
    // The product is formed in long long before dividing, which keeps both precision and range.
    // With 0-100 and a travel of 173, position 50 gives 13 + 8650 / 100 = 99.
    return first + static_cast<LONG>((value - state.minimum) * travel / range);
}

// The position a thumb centred at `pixel` stands for.
LONG PositionAt(const Geometry& geometry, const TrackbarState& state, LONG pixel) {
    const long long range = static_cast<long long>(state.maximum) - state.minimum;
    const LONG travel = geometry.channelEnd - geometry.channelStart - 2 * kThumbHalf - 1;
    if (range <= 0 || travel <= 0)
        return state.minimum;
    // A captured mouse may be far outside the control; clamping the offset makes such points stand
    // for the ends.
    const LONG offset = std::clamp<LONG>(pixel - geometry.channelStart - kThumbHalf, 0, travel);
    // Adding half the travel rounds to the nearest position, making up for the rounding down in
    // PixelOf: pixel 99 has offset 86, and (8600 + 86) / 173 = 50, the position that was drawn
    // there.
    return Clamped(state, state.minimum + (offset * range + travel / 2) / travel);
}

RECT ChannelRect(HWND control, const Geometry& geometry) {
    // With the thumb at 4 and 21 long the middle is 14, and the channel covers 12 to 16 across.
    const LONG middle = geometry.thumbAcross + geometry.thumbLength / 2;
    return Oriented(IsVertical(control), geometry.channelStart, geometry.channelEnd, middle - 2,
                    middle + 2);
}

RECT ThumbRect(HWND control, const Geometry& geometry, const TrackbarState& state) {
    const LONG centre = PixelOf(geometry, state, state.position);
    // The extra 1 is for the exclusive end of a RECT: a centre of 99 gives 94 to 105, which is 11
    // pixels.
    return Oriented(IsVertical(control), centre - kThumbHalf, centre + kThumbHalf + 1,
                    geometry.thumbAcross, geometry.thumbAcross + geometry.thumbLength);
}

void Notify(HWND control, const TrackbarState& state, WORD code) {
    // The position travels in a WORD, so it loses its upper bits: 70000 arrives as 4464.
    // TBM_GETPOS returns the full value. Other codes carry 0.
    const WORD position = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION)
                              ? static_cast<WORD>(state.position)
                              : WORD{0};
    SendScrollNotify(control, IsVertical(control), code, position);
}

// Moves to `target` and announces it; nothing when the position stays.
void MoveTo(HWND control, TrackbarState& state, LONG target, WORD code) {
    if (target == state.position)
        return;
    // Stored before the notification, so a handler that asks for TBM_GETPOS gets the new position.
    // The notification comes last because it runs the owner's code.
    state.position = target;
    InvalidateRect(control, nullptr, FALSE);
    Notify(control, state, code);
}

// Moves by a step inside the range.
void Step(HWND control, TrackbarState& state, long long delta, WORD code) {
    // The long long `delta` makes the sum long long as well, so a big step from near either limit
    // of LONG is clamped instead of overflowing.
    MoveTo(control, state, Clamped(state, state.position + delta), code);
}

void DrawTicks(HDC dc, HWND control, const Geometry& geometry, const TrackbarState& state) {
    const DWORD style = StyleOf(control);
    if ((style & TBS_NOTICKS) != 0)
        return;
    const bool vertical = IsVertical(control);
    HBRUSH ink = GetSysColorBrush(COLOR_BTNTEXT);
    // Draws one mark on the sides the style asks for: before the thumb with TBS_TOP, after it
    // without, and on both with TBS_BOTH. GeometryOf reserves its space by the same tests, so the
    // two must change together.
    auto tick = [&](long long value, LONG size) {
        const LONG at = PixelOf(geometry, state, value);
        if ((style & (TBS_TOP | TBS_BOTH)) != 0) {
            const LONG end = geometry.thumbAcross - 2;
            RECT mark = Oriented(vertical, at, at + 1, end - size, end);
            FillRect(dc, &mark, ink);
        }
        if ((style & TBS_TOP) == 0 || (style & TBS_BOTH) != 0) {
            const LONG start = geometry.thumbAcross + geometry.thumbLength + 2;
            RECT mark = Oriented(vertical, at, at + 1, start, start + size);
            FillRect(dc, &mark, ink);
        }
    };
    tick(state.minimum, 4);
    tick(state.maximum, 4);
    // Ticks set one by one stay in the list when the range shrinks, so those outside it are
    // skipped here. A tick equal to an end is skipped too, as the longer end tick already stands
    // there.
    for (LONG value : state.tics)
        if (value > state.minimum && value < state.maximum)
            tick(value, 3);
}

void Paint(HWND control, TrackbarState& state) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(control, &paint);
    if (dc == nullptr) {
        EndPaint(control, &paint);
        return;
    }
    RECT client{};
    GetClientRect(control, &client);
    HBRUSH background = nullptr;
    // The notify window may supply the brush, as a parent does for a static control, so the bar
    // can match its surroundings; with no window or no brush the button face colour is used.
    if (HWND notify = NotifyWindowOf(control); notify != nullptr)
        background = reinterpret_cast<HBRUSH>(SendMessageA(notify, WM_CTLCOLORSTATIC,
                                                           reinterpret_cast<WPARAM>(dc),
                                                           reinterpret_cast<LPARAM>(control)));
    FillRect(dc, &client, background != nullptr ? background : GetSysColorBrush(COLOR_BTNFACE));
    const Geometry geometry = GeometryOf(control, state);
    RECT channel = ChannelRect(control, geometry);
    DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
    DrawTicks(dc, control, geometry, state);
    // The thumb is drawn after the channel because it lies across it.
    if ((StyleOf(control) & TBS_NOTHUMB) == 0) {
        RECT thumb = ThumbRect(control, geometry, state);
        FillRect(dc, &thumb,
                 GetSysColorBrush(IsWindowEnabled(control) ? COLOR_BTNFACE : COLOR_BTNSHADOW));
        DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    }
    if (GetFocus() == control)
        DrawFocusRect(dc, &client);
    EndPaint(control, &paint);
}

LONG Along(HWND control, LPARAM lParam) {
    // The words are signed: while the mouse is captured, 0xFFFB means 5 pixels before the client
    // area, not 65531 after it.
    const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    return IsVertical(control) ? at.y : at.x;
}

// One page towards the press, while the thumb has not reached it.
void PageTowardsPress(HWND control, TrackbarState& state) {
    // The direction was fixed by the press, and a page is cut short at the target, so the thumb
    // does not overshoot and swing back. From 50 with pages of 20 and a target of 85 it goes to
    // 70, then 85, and later calls do nothing.
    if (state.paging < 0 && state.position > state.pagingTarget)
        MoveTo(control, state,
               std::max(state.pagingTarget,
                        Clamped(state, static_cast<long long>(state.position) - state.pageSize)),
               TB_PAGEUP);
    else if (state.paging > 0 && state.position < state.pagingTarget)
        MoveTo(control, state,
               std::min(state.pagingTarget,
                        Clamped(state, static_cast<long long>(state.position) + state.pageSize)),
               TB_PAGEDOWN);
}

// Left and Up lower the position, Right and Down raise it, for horizontal and vertical bars alike.
// A key that cannot move the thumb further sends no scroll code, since MoveTo drops a move to the
// same position.
LRESULT HandleKey(HWND control, TrackbarState& state, WPARAM key) {
    switch (key) {
        case VK_LEFT:
        case VK_UP:
            // Widened before the sign is changed, because the smallest LONG has no positive
            // counterpart in LONG.
            Step(control, state, -static_cast<long long>(state.lineSize), TB_LINEUP);
            return 0;
        case VK_RIGHT:
        case VK_DOWN:
            Step(control, state, state.lineSize, TB_LINEDOWN);
            return 0;
        case VK_PRIOR:
            Step(control, state, -static_cast<long long>(state.pageSize), TB_PAGEUP);
            return 0;
        case VK_NEXT:
            Step(control, state, state.pageSize, TB_PAGEDOWN);
            return 0;
        case VK_HOME:
            MoveTo(control, state, state.minimum, TB_TOP);
            return 0;
        case VK_END:
            MoveTo(control, state, state.maximum, TB_BOTTOM);
            return 0;
        default:
            return 0;
    }
}

// Names the keys that HandleKey acts on; a key added there needs adding here, or its release sends
// no TB_ENDTRACK.
bool IsMovingKey(WPARAM key) {
    switch (key) {
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
            return true;
        default:
            return false;
    }
}

void SetRange(HWND control, TrackbarState& state, LONG minimum, LONG maximum, bool redraw) {
    // Compared before the fields are overwritten; afterwards the old range is gone.
    const bool changed = minimum != state.minimum || maximum != state.maximum;
    state.minimum = minimum;
    state.maximum = maximum;
    state.position = Clamped(state, state.position);
    // Runs even when the range is unchanged, so a size given by TBM_SETPAGESIZE has to be set
    // again after a range message.
    DefaultPageSize(state);
    // Recalculating empties the list, so on a TBS_AUTOTICKS bar a changed range also drops ticks
    // added with TBM_SETTIC. Without that style the list is left as it is.
    if (changed && (StyleOf(control) & TBS_AUTOTICKS) != 0)
        RecalculateTics(state);
    if (redraw)
        InvalidateRect(control, nullptr, FALSE);
}

LRESULT Handle(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto state = AttachNewState<TrackbarState>(control);
        RememberNotifyWindow(control, lParam);
        // Ticks are otherwise recalculated when the range changes or a frequency is set, so a bar
        // that keeps its default range needs them made here. With 0-100 and frequency 1 that is 99
        // ticks.
        if ((reinterpret_cast<const CREATESTRUCTA*>(lParam)->style & TBS_AUTOTICKS) != 0)
            RecalculateTics(*state);
        return DefWindowProcA(control, message, wParam, lParam);
    }
    auto state = StateOf<TrackbarState>(control);  // held while the message is handled
    if (!state)
        return DefWindowProcA(control, message, wParam, lParam);
    switch (message) {
        case WM_NCDESTROY:
            DetachControlState(control);
            return DefWindowProcA(control, message, wParam, lParam);
        // Reports the background as erased: Paint fills the whole client area, and erasing first
        // would make it flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint(control, *state);
            return 0;
        // Asks the dialog to leave the arrow keys to the trackbar instead of moving the focus with
        // them.
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(control, nullptr, FALSE);
            return 0;
        case WM_ENABLE:
            InvalidateRect(control, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(control);
            // Changing the focus runs other windows' handlers, which may destroy this control.
            if (!IsWindow(control))
                return 0;
            const Geometry geometry = GeometryOf(control, *state);
            const LONG along = Along(control, lParam);
            const LONG centre = PixelOf(geometry, *state, state->position);
            // Capture keeps the moves and the release coming here when the mouse leaves the
            // control; without it a drag could miss its end.
            SetCapture(control);
            // Just the coordinate along the axis is compared, so a press above or below the thumb
            // takes hold of it as well. With TBS_NOTHUMB there is nothing to grab, and a press
            // pages.
            if ((StyleOf(control) & TBS_NOTHUMB) == 0 && along >= centre - kThumbHalf &&
                along <= centre + kThumbHalf) {
                state->dragging = true;
                // Keeps the thumb from jumping to the mouse: taken at 102 with its centre at 99
                // the offset is 3, so a move to 110 puts the centre at 107 before rounding to a
                // position.
                state->grabOffset = along - centre;
                return 0;
            }
            state->paging = along < centre ? -1 : 1;
            state->pagingTarget = PositionAt(geometry, *state, along);
            // The first page is made at once; the timer supplies the rest after a longer first
            // wait.
            PageTowardsPress(control, *state);
            if (IsWindow(control))
                SetTimer(control, kPageTimer, kFirstRepeatMs, nullptr);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!state->dragging)
                return 0;
            const Geometry geometry = GeometryOf(control, *state);
            // Moves of the mouse too small to change the position send nothing, because MoveTo
            // compares first.
            MoveTo(control, *state,
                   PositionAt(geometry, *state, Along(control, lParam) - state->grabOffset),
                   TB_THUMBTRACK);
            return 0;
        }
        case WM_TIMER:
            if (wParam != kPageTimer)
                return 0;
            // Paging can end while the first page is being announced, before the press has started
            // its timer. That timer then fires with nothing to do and is stopped here.
            if (state->paging == 0) {
                KillTimer(control, kPageTimer);
                return 0;
            }
            PageTowardsPress(control, *state);
            // Setting a timer with the same window and identifier replaces it, which shortens the
            // first wait of 200 ms to 50 ms.
            if (IsWindow(control))
                SetTimer(control, kPageTimer, kRepeatMs, nullptr);
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED: {
            const bool dragged = state->dragging;
            // Makes the end of a press happen once: a release or capture change with neither
            // action under way is ignored.
            if (!dragged && state->paging == 0)
                return 0;
            // Both are cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this
            // case; that inner call returns at the test above instead of notifying a second time.
            state->dragging = false;
            state->paging = 0;
            KillTimer(control, kPageTimer);
            if (message == WM_LBUTTONUP && GetCapture() == control)
                ReleaseCapture();
            // A drag ends with its final position and then TB_ENDTRACK; paging ends with
            // TB_ENDTRACK alone. The handler of the first may destroy the control, so the window
            // is tested before the second.
            if (dragged)
                Notify(control, *state, TB_THUMBPOSITION);
            if (IsWindow(control))
                Notify(control, *state, TB_ENDTRACK);
            return 0;
        }
        case WM_KEYDOWN:
            return HandleKey(control, *state, wParam);
        case WM_KEYUP:
            // Sent whether or not the key moved the thumb, for example after Right at the maximum.
            if (IsMovingKey(wParam))
                Notify(control, *state, TB_ENDTRACK);
            return 0;
        case TBM_GETPOS:
            return state->position;
        case TBM_GETRANGEMIN:
            return state->minimum;
        case TBM_GETRANGEMAX:
            return state->maximum;
        case TBM_SETPOS:
            // Clamped but not announced, so an owner can set the position from its scroll handler
            // without being notified again. With wParam 0 the thumb is not redrawn until something
            // else invalidates the control.
            state->position = Clamped(*state, static_cast<LONG>(lParam));
            if (wParam != 0)
                InvalidateRect(control, nullptr, FALSE);
            return 0;
        case TBM_SETRANGE:
            // Both ends come in one lParam as signed 16-bit words, so -50 to 50 works but 40000
            // would be read as -25536. TBM_SETRANGEMIN and TBM_SETRANGEMAX take a whole LONG.
            SetRange(control, *state, static_cast<SHORT>(LOWORD(lParam)),
                     static_cast<SHORT>(HIWORD(lParam)), wParam != 0);
            return 0;
        case TBM_SETRANGEMIN:
            // Setting the ends one at a time can pass through a reversed range, and the position
            // is clamped at both steps. From 0-100 at 50, a minimum of 200 moves it to 100, and a
            // maximum of 300 then moves it to 200.
            SetRange(control, *state, static_cast<LONG>(lParam), state->maximum, wParam != 0);
            return 0;
        case TBM_SETRANGEMAX:
            SetRange(control, *state, state->minimum, static_cast<LONG>(lParam), wParam != 0);
            return 0;
        case TBM_SETPAGESIZE: {
            const LONG old = state->pageSize;
            state->pageSize = static_cast<LONG>(lParam);
            return old;
        }
        case TBM_GETPAGESIZE:
            return state->pageSize;
        case TBM_SETLINESIZE: {
            const LONG old = state->lineSize;
            state->lineSize = static_cast<LONG>(lParam);
            return old;
        }
        case TBM_GETLINESIZE:
            return state->lineSize;
        case TBM_SETTIC: {
            const auto value = static_cast<LONG>(lParam);
            if ((StyleOf(control) & TBS_NOTICKS) != 0 || value < state->minimum ||
                value > state->maximum)
                return FALSE;
            // Keeps the list sorted; an equal value goes after the existing one, so setting a tick
            // twice stores it twice.
            state->tics.insert(std::upper_bound(state->tics.begin(), state->tics.end(), value),
                               value);
            InvalidateRect(control, nullptr, FALSE);
            return TRUE;
        }
        case TBM_SETTICFREQ:
            if ((StyleOf(control) & TBS_AUTOTICKS) != 0) {
                // Rebuilding the list discards ticks that were set by hand. Just the low word
                // counts, so the largest frequency is 65535.
                state->ticFrequency = static_cast<UINT>(LOWORD(wParam));
                RecalculateTics(*state);
                InvalidateRect(control, nullptr, FALSE);
            }
            return 0;
        case TBM_CLEARTICS:
            // The ticks at the two ends are not in the list, so they are still drawn.
            state->tics.clear();
            if (wParam != 0)
                InvalidateRect(control, nullptr, FALSE);
            return 0;
        case TBM_GETNUMTICS:
            if ((StyleOf(control) & TBS_NOTICKS) != 0)
                return 0;
            // Adds the two end ticks, so the count is 2 more than the number of indices that
            // TBM_GETTIC and TBM_GETTICPOS accept.
            return static_cast<LRESULT>(state->tics.size()) + 2;
        case TBM_GETTIC:
            // WPARAM is unsigned, so a negative index arrives as a huge one and this single
            // comparison catches it.
            if (wParam >= state->tics.size())
                return -1;
            return state->tics[wParam];
        case TBM_GETTICPOS:
            if (wParam >= state->tics.size())
                return -1;
            // Answers in client pixels along the axis, by the same conversion that DrawTicks uses.
            return PixelOf(GeometryOf(control, *state), *state, state->tics[wParam]);
        case TBM_GETCHANNELRECT:
            if (lParam != 0)
                *reinterpret_cast<RECT*>(lParam) =
                    ChannelRect(control, GeometryOf(control, *state));
            return 0;
        case TBM_GETTHUMBRECT:
            if (lParam != 0)
                *reinterpret_cast<RECT*>(lParam) =
                    ThumbRect(control, GeometryOf(control, *state), *state);
            return 0;
        case TBM_SETTHUMBLENGTH:
            if ((StyleOf(control) & TBS_FIXEDLENGTH) != 0) {
                state->thumbLength = static_cast<UINT>(wParam);
                InvalidateRect(control, nullptr, FALSE);
            }
            return 0;
        case TBM_GETTHUMBLENGTH:
            // Reports the length as drawn, not the one stored: with 21 asked for and room for 16
            // the answer is 16.
            return GeometryOf(control, *state).thumbLength;
        default:
            return DefWindowProcA(control, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace trackbar

// Passes the message straight on; it stands outside the unnamed namespace so that it has external
// linkage.
LRESULT CALLBACK TrackbarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return trackbar::Handle(window, message, wParam, lParam);
}

}  // namespace tovex::platform::user
