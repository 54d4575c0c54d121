// The up-down control ("msctls_updown32"): two arrows that step a value inside a range (lower
// 100, upper 0 by default, as Windows makes it: the up arrow steps towards the upper end,
// whichever way round the range lies), with a buddy window beside it. UDS_AUTOBUDDY takes the
// previous sibling in the z-order as the buddy; UDS_ALIGNRIGHT/LEFT narrow the buddy by the
// control's width (16 pixels) and put the control over that edge, overlapping a buddy with a
// client edge by its 2 pixels; UDS_SETBUDDYINT writes the value into the buddy (thousands
// separated by ',' unless UDS_NOTHOUSANDS; "0x%04X" in base 16) and reads it back before each
// step; UDS_ARROWKEYS makes the buddy's Up and Down keys step. Each step asks the notify window
// first with UDN_DELTAPOS (a non-zero answer cancels it; the answer's delta is the one used),
// then sends WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION and the value in any
// case; the release of the arrow or key sends SB_ENDSCROLL.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "comctl/CommonControls.h"
#include "controls/ControlState.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace updown {
namespace {

constexpr UINT_PTR kRepeatTimer = 0x7D01;
constexpr UINT kFirstRepeatMs = 500;
constexpr UINT kRepeatMs = 50;
constexpr int kAlignedWidth = 16;
constexpr int kBuddyBorder = 2;
// The property of a buddy that names its up-down, and the one that keeps its own procedure.
constexpr const char* kOwnerProperty = "TovexUpDownOf";
constexpr const char* kBuddyProcedureProperty = "TovexUpDownBuddyProcedure";

struct UpDownState {
    static constexpr char kKind = 0;
    int lower = 100;
    int upper = 0;
    int value = 0;
    int base = 10;
    HWND buddy = nullptr;
    int held = 0;  // +1 the increasing arrow pressed, -1 the other, 0 none
    bool keyHeld = false;
};

DWORD StyleOf(HWND control) {
    return static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
}

bool InBounds(const UpDownState& state, long long value) {
    return state.upper > state.lower ? value >= state.lower && value <= state.upper
                                     : value >= state.upper && value <= state.lower;
}

std::string Formatted(HWND control, const UpDownState& state) {
    char digits[32];
    if (state.base == 16) {
        std::snprintf(digits, sizeof digits, "0x%04X", static_cast<unsigned>(state.value));
        return digits;
    }
    std::snprintf(digits, sizeof digits, "%d", state.value);
    std::string text = digits;
    if ((StyleOf(control) & UDS_NOTHOUSANDS) != 0)
        return text;
    const std::size_t first = text[0] == '-' ? 1 : 0;
    for (std::size_t at = text.size(); at > first + 3; at -= 3)
        text.insert(at - 3, 1, ',');
    return text;
}

void WriteBuddy(HWND control, const UpDownState& state) {
    if ((StyleOf(control) & UDS_SETBUDDYINT) == 0 || !IsWindow(state.buddy))
        return;
    SetWindowTextA(state.buddy, Formatted(control, state).c_str());
}

// Takes the buddy's number as the value when it reads as one inside the range.
bool ReadBuddy(HWND control, UpDownState& state) {
    if ((StyleOf(control) & UDS_SETBUDDYINT) == 0 || !IsWindow(state.buddy))
        return false;
    char text[64]{};
    GetWindowTextA(state.buddy, text, sizeof text);
    std::string digits;
    for (const char* at = text; *at != '\0'; ++at)
        if (*at != ',' || state.base == 16)
            digits += *at;
    if (digits.empty())
        return false;
    char* end = nullptr;
    const long long value = std::strtoll(digits.c_str(), &end, state.base == 16 ? 16 : 10);
    if (end == nullptr || *end != '\0' || !InBounds(state, value))
        return false;
    state.value = static_cast<int>(value);
    return true;
}

// Moves the value by `delta`, stopping at the end it runs into (UDS_WRAP: going round).
bool Offset(HWND control, UpDownState& state, int delta) {
    const long long target = static_cast<long long>(state.value) + delta;
    if (!InBounds(state, target)) {
        const int low = std::min(state.lower, state.upper);
        const int high = std::max(state.lower, state.upper);
        if ((StyleOf(control) & UDS_WRAP) != 0)
            delta = static_cast<int>((target > high ? low : high) - state.value);
        else
            delta = static_cast<int>((target > high ? high : low) - state.value);
    }
    state.value += delta;
    return delta != 0;
}

void Announce(HWND control, const UpDownState& state, WORD code) {
    SendScrollNotify(control, (StyleOf(control) & UDS_HORZ) == 0, code,
                     static_cast<WORD>(state.value));
}

// One step towards the upper end (`towardsUpper`) or the lower one.
void StepOnce(HWND control, UpDownState& state, bool towardsUpper) {
    ReadBuddy(control, state);
    int delta = towardsUpper ? 1 : -1;
    if (state.upper < state.lower)
        delta = -delta;
    NMUPDOWN request{};
    request.iPos = state.value;
    request.iDelta = delta;
    if (SendNotify(control, UDN_DELTAPOS, &request.hdr) == 0 && IsWindow(control)) {
        if (Offset(control, state, request.iDelta))
            WriteBuddy(control, state);
    }
    if (IsWindow(control))
        Announce(control, state, SB_THUMBPOSITION);
}

void AlignToBuddy(HWND control, const UpDownState& state) {
    const DWORD style = StyleOf(control);
    if ((style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) == 0 || !IsWindow(state.buddy))
        return;
    RECT buddy{};
    GetWindowRect(state.buddy, &buddy);
    MapWindowPoints(nullptr, GetParent(state.buddy), reinterpret_cast<POINT*>(&buddy), 2);
    LONG x = 0;
    if ((style & UDS_ALIGNLEFT) != 0) {
        x = buddy.left;
        buddy.left += kAlignedWidth;
    } else {
        buddy.right -= kAlignedWidth;
        x = buddy.right;
    }
    SetWindowPos(state.buddy, nullptr, buddy.left, buddy.top, buddy.right - buddy.left,
                 buddy.bottom - buddy.top, SWP_NOACTIVATE | SWP_NOZORDER);
    int width = kAlignedWidth;
    // Over a buddy with a client edge the control covers that edge's 2 pixels.
    if ((GetWindowLongA(state.buddy, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0) {
        if ((style & UDS_ALIGNLEFT) != 0)
            width += kBuddyBorder;
        else
            x -= kBuddyBorder;
    }
    SetWindowPos(control, nullptr, x, buddy.top, width, buddy.bottom - buddy.top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
}

LRESULT CALLBACK BuddyProcedure(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam);

void ReleaseBuddy(HWND buddy) {
    if (!IsWindow(buddy))
        return;
    auto* own = reinterpret_cast<WNDPROC>(GetPropA(buddy, kBuddyProcedureProperty));
    if (own != nullptr &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrA(buddy, GWLP_WNDPROC)) == BuddyProcedure)
        SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    RemovePropA(buddy, kBuddyProcedureProperty);
    RemovePropA(buddy, kOwnerProperty);
}

HWND SetBuddy(HWND control, UpDownState& state, HWND buddy) {
    const HWND old = state.buddy;
    if (old != nullptr && old != buddy)
        ReleaseBuddy(old);
    state.buddy = IsWindow(buddy) ? buddy : nullptr;
    if (state.buddy == nullptr)
        return old;
    SetPropA(state.buddy, kOwnerProperty, control);
    if ((StyleOf(control) & UDS_ARROWKEYS) != 0 &&
        GetPropA(state.buddy, kBuddyProcedureProperty) == nullptr) {
        const LONG_PTR own = SetWindowLongPtrA(state.buddy, GWLP_WNDPROC,
                                               reinterpret_cast<LONG_PTR>(BuddyProcedure));
        SetPropA(state.buddy, kBuddyProcedureProperty, reinterpret_cast<HANDLE>(own));
    }
    AlignToBuddy(control, state);
    return old;
}

// The arrow keys of the control itself or of its buddy.
bool HandleArrowKey(HWND control, UpDownState& state, UINT message, WPARAM key) {
    const bool horizontal = (StyleOf(control) & UDS_HORZ) != 0;
    const WPARAM up = horizontal ? VK_RIGHT : VK_UP;
    const WPARAM down = horizontal ? VK_LEFT : VK_DOWN;
    if (key != up && key != down)
        return false;
    if (message == WM_KEYDOWN) {
        state.keyHeld = true;
        StepOnce(control, state, key == up);
    } else if (state.keyHeld) {
        state.keyHeld = false;
        Announce(control, state, SB_ENDSCROLL);
    }
    return true;
}

LRESULT CALLBACK BuddyProcedure(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* own = reinterpret_cast<WNDPROC>(GetPropA(buddy, kBuddyProcedureProperty));
    HWND control = static_cast<HWND>(GetPropA(buddy, kOwnerProperty));
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && IsWindow(control)) {
        if (auto state = StateOf<UpDownState>(control);
            state && HandleArrowKey(control, *state, message, wParam))
            return 0;
    }
    if (message == WM_NCDESTROY) {
        RemovePropA(buddy, kBuddyProcedureProperty);
        RemovePropA(buddy, kOwnerProperty);
        if (own != nullptr)
            SetWindowLongPtrA(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        if (auto state = StateOf<UpDownState>(control); state && state->buddy == buddy)
            state->buddy = nullptr;
    }
    if (own == nullptr)
        return DefWindowProcA(buddy, message, wParam, lParam);
    return CallWindowProcA(own, buddy, message, wParam, lParam);
}

// Whether a point of the client area lies on the arrow towards the upper end.
bool OnIncreasingArrow(HWND control, LPARAM lParam) {
    RECT client{};
    GetClientRect(control, &client);
    const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    if ((StyleOf(control) & UDS_HORZ) != 0)
        return at.x >= client.right / 2;
    return at.y < client.bottom / 2;
}

void Paint(HWND control, const UpDownState& state) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(control, &paint);
    if (dc != nullptr) {
        RECT client{};
        GetClientRect(control, &client);
        const bool horizontal = (StyleOf(control) & UDS_HORZ) != 0;
        RECT first = client;
        RECT second = client;
        if (horizontal)
            first.right = second.left = client.right / 2;
        else
            first.bottom = second.top = client.bottom / 2;
        const UINT inactive = IsWindowEnabled(control) ? 0u : DFCS_INACTIVE;
        // Vertical: the increasing arrow on top; horizontal: on the right.
        const bool firstIncreases = !horizontal;
        const auto pushed = [&](bool increasing) {
            return state.held == (increasing ? 1 : -1) ? DFCS_PUSHED : 0u;
        };
        DrawFrameControl(
            dc, &first, DFC_SCROLL,
            (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | inactive | pushed(firstIncreases));
        DrawFrameControl(
            dc, &second, DFC_SCROLL,
            (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | inactive | pushed(!firstIncreases));
    }
    EndPaint(control, &paint);
}

LRESULT Handle(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        AttachNewState<UpDownState>(control);
        RememberNotifyWindow(control, lParam);
        return DefWindowProcA(control, message, wParam, lParam);
    }
    auto state = StateOf<UpDownState>(control);  // held while the message is handled
    if (!state)
        return DefWindowProcA(control, message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            if ((StyleOf(control) & UDS_AUTOBUDDY) != 0)
                SetBuddy(control, *state, GetWindow(control, GW_HWNDPREV));
            return 0;
        case WM_DESTROY:
            ReleaseBuddy(state->buddy);
            state->buddy = nullptr;
            return 0;
        case WM_NCDESTROY:
            DetachControlState(control);
            return DefWindowProcA(control, message, wParam, lParam);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint(control, *state);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (state->held != 0)
                return 0;
            const bool increasing = OnIncreasingArrow(control, lParam);
            if (IsWindow(state->buddy) && (GetWindowLongA(state->buddy, GWL_STYLE) & WS_TABSTOP))
                SetFocus(state->buddy);
            state->held = increasing ? 1 : -1;
            SetCapture(control);
            InvalidateRect(control, nullptr, FALSE);
            StepOnce(control, *state, increasing);
            if (IsWindow(control))
                SetTimer(control, kRepeatTimer, kFirstRepeatMs, nullptr);
            return 0;
        }
        case WM_TIMER:
            if (wParam != kRepeatTimer)
                return 0;
            if (state->held == 0) {
                KillTimer(control, kRepeatTimer);
                return 0;
            }
            StepOnce(control, *state, state->held > 0);
            if (IsWindow(control))
                SetTimer(control, kRepeatTimer, kRepeatMs, nullptr);
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            if (state->held == 0)
                return 0;
            state->held = 0;
            KillTimer(control, kRepeatTimer);
            if (message == WM_LBUTTONUP && GetCapture() == control)
                ReleaseCapture();
            InvalidateRect(control, nullptr, FALSE);
            Announce(control, *state, SB_ENDSCROLL);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
            if ((StyleOf(control) & UDS_ARROWKEYS) != 0)
                HandleArrowKey(control, *state, message, wParam);
            return 0;
        case UDM_SETRANGE:
            // The upper end in the low word, the lower in the high one.
            state->upper =
                std::clamp<int>(static_cast<SHORT>(LOWORD(lParam)), UD_MINVAL, UD_MAXVAL);
            state->lower =
                std::clamp<int>(static_cast<SHORT>(HIWORD(lParam)), UD_MINVAL, UD_MAXVAL);
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(static_cast<WORD>(state->upper), static_cast<WORD>(state->lower));
        case UDM_SETRANGE32:
            state->lower = static_cast<int>(wParam);
            state->upper = static_cast<int>(lParam);
            return 0;
        case UDM_GETRANGE32:
            if (wParam != 0)
                *reinterpret_cast<int*>(wParam) = state->lower;
            if (lParam != 0)
                *reinterpret_cast<int*>(lParam) = state->upper;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            const long long given = message == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam))
                                                          : static_cast<int>(lParam);
            const int least = std::min(state->lower, state->upper);
            const int most = std::max(state->lower, state->upper);
            const long long value = std::clamp<long long>(given, least, most);
            // The old value is answered as the range now holds it (Wine's answer).
            const int old = std::clamp(state->value, least, most);
            state->value = static_cast<int>(value);
            WriteBuddy(control, *state);
            return old;
        }
        case UDM_GETPOS: {
            const bool read = ReadBuddy(control, *state);
            return MAKELONG(static_cast<WORD>(state->value), read ? 0 : 1);
        }
        case UDM_GETPOS32: {
            const bool read = ReadBuddy(control, *state);
            if (lParam != 0)
                *reinterpret_cast<BOOL*>(lParam) = read ? FALSE : TRUE;
            return state->value;
        }
        case UDM_SETBUDDY:
            return reinterpret_cast<LRESULT>(
                SetBuddy(control, *state, reinterpret_cast<HWND>(wParam)));
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(state->buddy);
        case UDM_SETBASE: {
            if (wParam != 10 && wParam != 16)
                return 0;
            const int old = state->base;
            state->base = static_cast<int>(wParam);
            WriteBuddy(control, *state);
            return old;
        }
        case UDM_GETBASE:
            return state->base;
        default:
            return DefWindowProcA(control, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace updown

LRESULT CALLBACK UpDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return updown::Handle(window, message, wParam, lParam);
}

}  // namespace tovex::platform::user
