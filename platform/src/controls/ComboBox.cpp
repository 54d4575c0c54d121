// The "ComboBox" class with its drop-down list ("ComboLBox"): CBS_DROPDOWN (an "Edit" child,
// id 1001) and CBS_DROPDOWNLIST. The height a box is made with is its dropped height; the
// closed box is as high as its text and borders. The list is a pop-up owned by the box's
// top-level window, shown below the box and holding the mouse while dropped. Notifications
// come in the order Wine shows for Windows: a mouse choice CBN_DROPDOWN, CBN_SELENDOK,
// CBN_CLOSEUP, CBN_SELCHANGE; an arrow in a closed box CBN_SELENDOK, CBN_SELCHANGE; an arrow
// in an open list CBN_SELCHANGE; Enter CBN_SELENDOK, CBN_CLOSEUP; Escape, F4, Alt+Down or a
// click elsewhere CBN_SELENDCANCEL, CBN_CLOSEUP; the edit's EN_UPDATE and EN_CHANGE become
// CBN_EDITUPDATE and CBN_EDITCHANGE.
#include "controls/ComboBox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "controls/ControlState.h"
#include "controls/ListBox.h"
#include "controls/SystemClasses.h"
#include "wingdi.h"

// Inside a namespace of its own: unity builds put the controls' files into one unit.
namespace tovex::platform::user::combining {
namespace {

// The gap in pixels between the box's edge and its text on each side. FitClosedHeight adds it
// twice, TextRect insets by it and CB_GETITEMHEIGHT takes it off again, so the three have to agree
// on it.
constexpr LONG kBorder = 3;

// The state of one box, attached in WM_NCCREATE and detached in WM_NCDESTROY. The chosen item is
// not kept here: the list's own selection is the only record of it, read through CurrentIndex.
struct ComboState {
    static constexpr char kKind = 0;
    // Null in a CBS_DROPDOWNLIST box. Most handlers test this pointer, not the style, to decide
    // whether the text lives in the edit or is drawn by Paint.
    HWND edit = nullptr;
    HWND list = nullptr;
    LONG droppedHeight = 0;  // the box with its list, as the template gave it
    // Zero until the first FitClosedHeight, which lets WM_WINDOWPOSCHANGING leave earlier sizes
    // alone.
    LONG closedHeight = 0;
    bool resizing = false;  // the box sets its own closed height
    bool dropped = false;
    // With an edit this follows EN_SETFOCUS and EN_KILLFOCUS, without one the box's own
    // WM_SETFOCUS and WM_KILLFOCUS.
    bool focused = false;
    // The caller's font, never deleted here; null stands for the system font.
    HFONT font = nullptr;
};

// The low two bits of the style hold the type as a number, not as flags: CBS_SIMPLE is 1,
// CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3. Testing a single bit would confuse 3 with 1 or 2.
DWORD TypeOf(HWND combo) {
    return static_cast<DWORD>(GetWindowLongA(combo, GWL_STYLE)) & 3u;
}

// Measures the font in a memory DC, so it needs no window. The 2 leaves a pixel above and below
// the text: a font 16 high gives 18, and a closed box of 18 + 2 * 3 = 24. If the metrics can't be
// read they stay zero and the result is 3.
LONG TextHeight(const ComboState& state) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old =
        SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The font has to leave the DC before the DC is deleted, because it belongs to the caller.
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::max<LONG>(1, metrics.tmHeight) + 2;
}

// The arrow button, 2 pixels inside the client area to clear the sunken edge. In a client area of
// 100 by 24 with a scroll bar width of 17 it is left 81, top 2, right 98, bottom 22. In a very
// narrow box the left side stops at the client's edge.
RECT ButtonRect(HWND combo) {
    RECT client{};
    GetClientRect(combo, &client);
    const LONG width = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{std::max(client.left, client.right - 2 - width), client.top + 2, client.right - 2,
                client.bottom - 2};
}

// The area for the edit or the drawn item, ending one pixel before the button. For the same 100 by
// 24 box it is left 3, top 3, right 80, bottom 21, which is 18 high, just what TextHeight asked
// for. The maximum keeps the width from going negative.
RECT TextRect(HWND combo) {
    RECT client{};
    GetClientRect(combo, &client);
    const RECT button = ButtonRect(combo);
    return RECT{client.left + kBorder, client.top + kBorder,
                std::max(client.left + kBorder, button.left - 1), client.bottom - kBorder};
}

// The closed height follows the font; the box keeps it against any other size, which becomes
// its dropped height instead.
void FitClosedHeight(HWND combo, ComboState& state) {
    state.closedHeight = TextHeight(state) + 2 * kBorder;
    RECT window{};
    GetWindowRect(combo, &window);
    // SetWindowPos sends WM_WINDOWPOSCHANGING back into Handle before it returns. The flag marks
    // this size as the box's own, so it passes unchanged and is not taken for a new dropped
    // height.
    state.resizing = true;
    SetWindowPos(combo, nullptr, 0, 0, window.right - window.left, state.closedHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    state.resizing = false;
    if (state.edit != nullptr) {
        // Placed only after the box has its new size, since TextRect measures the current client
        // area.
        const RECT text = TextRect(combo);
        SetWindowPos(state.edit, nullptr, text.left, text.top, text.right - text.left,
                     text.bottom - text.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// A negative result means that nothing is chosen; callers test for it before they ask for text.
int CurrentIndex(const ComboState& state) {
    return static_cast<int>(SendMessageA(state.list, LB_GETCURSEL, 0, 0));
}

// Asks for the length first, then fetches. The buffer has one character more for the terminator
// LB_GETTEXT writes, and the last resize cuts it off: "Red" has length 3, a buffer of 4 and a
// result of 3. An index the list refuses gives an empty string.
std::string ItemText(const ComboState& state, int index) {
    const LRESULT length = SendMessageA(state.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(state.list, LB_GETTEXT, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// The edit shows the chosen item, all of it selected while the box has the focus.
void ShowChoice(HWND combo, ComboState& state) {
    if (state.edit != nullptr) {
        const int index = CurrentIndex(state);
        // With nothing chosen the edit is emptied, which is how CB_SETCURSEL with -1 clears it.
        const std::string text = index >= 0 ? ItemText(state, index) : std::string();
        SendMessageA(state.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (state.focused)
            SendMessageA(state.edit, EM_SETSEL, 0, -1);
    }
    // Needed without an edit too, since Paint then draws the chosen item itself.
    InvalidateRect(combo, nullptr, TRUE);
}

// Opens the list: tells the parent, matches the selection to the edit's text, works out the
// height, shows the window and takes the mouse. A list that is already open is left alone, with no
// second CBN_DROPDOWN.
void DropDown(HWND combo, ComboState& state) {
    if (state.dropped)
        return;
    // Sent before anything is measured, so a parent that fills the list on CBN_DROPDOWN gets a
    // height for the new items. The parent may also destroy the box here, hence the check that
    // follows.
    NotifyParent(combo, CBN_DROPDOWN);
    if (!IsWindow(combo))
        return;
    if (state.edit != nullptr) {
        // The item the edit's text begins, as Windows finds it.
        char text[512] = "";
        GetWindowTextA(state.edit, text, sizeof text);
        const LRESULT found = text[0] != '\0'
                                  ? SendMessageA(state.list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(text))
                                  : LB_ERR;
        // LB_ERR is -1, and LB_SETCURSEL with -1 clears the selection. So an empty edit, or text
        // that begins no item, opens the list with nothing chosen.
        SendMessageA(state.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    }
    RECT box{};
    GetWindowRect(combo, &box);
    const auto itemHeight = static_cast<LONG>(SendMessageA(state.list, LB_GETITEMHEIGHT, 0, 0));
    const auto count = static_cast<LONG>(SendMessageA(state.list, LB_GETCOUNT, 0, 0));
    // The list gets what the dropped height leaves below the closed box, but at least one item and
    // the 2 pixels of its border.
    LONG height = std::max(itemHeight + 2, state.droppedHeight - state.closedHeight);
    if ((GetWindowLongA(combo, GWL_STYLE) & CBS_NOINTEGRALHEIGHT) == 0) {
        // Rounds down to whole items and no more than there are. With a dropped height of 120, a
        // closed height of 24 and items 16 high, 96 gives (96 - 2) / 16 = 5 items. A list of 3 is
        // then 3 * 16 + 2 = 50 high, an empty one 18. The inner maximum keeps the upper bound from
        // falling below 1, which std::clamp requires.
        const LONG items = std::clamp<LONG>((height - 2) / itemHeight, 1, std::max<LONG>(1, count));
        height = items * itemHeight + 2;
    }
    // Set before the list is shown and takes the capture, so messages sent during those calls
    // already find the box open.
    state.dropped = true;
    // A pop-up is placed in screen coordinates, which GetWindowRect gave. It must not be
    // activated: the box would lose the focus, and losing the focus rolls the list up.
    SetWindowPos(state.list, HWND_TOPMOST, box.left, box.bottom, box.right - box.left, height,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const int current = CurrentIndex(state);
    // Done after sizing, so the chosen item is brought into view in the list's final height.
    if (current >= 0)
        SendMessageA(state.list, LB_SETTOPINDEX, static_cast<WPARAM>(current), 0);
    // With the capture, presses anywhere reach HandleList, which is how a click elsewhere closes
    // the list.
    SetCapture(state.list);
    InvalidateRect(combo, nullptr, TRUE);
}

// Closes the list, reporting first whether the choice stands. It neither sends CBN_SELCHANGE nor
// updates the edit; ComboListChosen does that after a mouse choice.
void RollUp(HWND combo, ComboState& state, bool ok) {
    NotifyParent(combo, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // The parent may have destroyed the box or already closed the list while handling the
    // notification. Going on would then send a second CBN_CLOSEUP.
    if (!IsWindow(combo) || !state.dropped)
        return;
    // Cleared before hiding and releasing, so messages raised by those calls find the box closed
    // and don't roll it up again.
    state.dropped = false;
    ShowWindow(state.list, SW_HIDE);
    // The capture is released only if the list still has it; another window may have taken it
    // since.
    if (GetCapture() == state.list)
        ReleaseCapture();
    InvalidateRect(combo, nullptr, TRUE);
    NotifyParent(combo, CBN_CLOSEUP);
}

void Flip(HWND combo, ComboState& state) {
    if (state.dropped)
        RollUp(combo, state, false);
    else
        DropDown(combo, state);
}

// Draws the whole closed box: background, edge, button and, without an edit, the chosen item.
void Paint(HWND combo, ComboState& state, HDC dc) {
    RECT client{};
    GetClientRect(combo, &client);
    const bool enabled = IsWindowEnabled(combo) != FALSE;
    HWND parent = GetParent(combo);
    HBRUSH brush = nullptr;
    // The parent picks the background and may set text colours in the DC. As in Windows' own
    // controls, a disabled box asks with WM_CTLCOLORSTATIC.
    if (parent != nullptr)
        brush = reinterpret_cast<HBRUSH>(
            SendMessageA(parent, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                         reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(combo)));
    if (brush == nullptr)
        brush = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    FillRect(dc, &client, brush);
    RECT edge = client;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    RECT button = ButtonRect(combo);
    DrawFrameControl(
        dc, &button, DFC_SCROLL,
        DFCS_SCROLLCOMBOBOX | (state.dropped ? DFCS_PUSHED : 0u) | (enabled ? 0u : DFCS_INACTIVE));
    // The edit is a child window and paints its own text.
    if (state.edit != nullptr)
        return;
    RECT text = TextRect(combo);
    HGDIOBJ oldFont =
        SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
    // Keeps the parent's brush or the highlight visible behind the letters.
    SetBkMode(dc, TRANSPARENT);
    // While the list is open it shows the selection itself, so the box drops its highlight. The
    // colours set below override the parent's only for a highlighted or disabled box.
    const bool highlighted = state.focused && !state.dropped;
    if (highlighted) {
        FillRect(dc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else if (!enabled) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    const int index = CurrentIndex(state);
    if (index >= 0) {
        const std::string item = ItemText(state, index);
        TextOutA(dc, text.left + 1, text.top + 1, item.data(), static_cast<int>(item.size()));
    }
    if (highlighted)
        DrawFocusRect(dc, &text);
    SelectObject(dc, oldFont);
}

// The keys the box hands on to its list. Left and Right are not among them.
bool IsNavigationKey(WPARAM key) {
    return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME ||
           key == VK_END;
}

LRESULT Handle(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the state lookup, because this message creates the state. Messages that
    // come before it, or after WM_NCDESTROY has detached the state, get the default handling.
    if (message == WM_NCCREATE) {
        auto state = AttachNewState<ComboState>(combo);
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (create != nullptr)
            state->droppedHeight = create->cy;
        // The scroll bar styles are the list's; the box itself has no bars, as on Windows.
        const auto style = static_cast<DWORD>(GetWindowLongA(combo, GWL_STYLE));
        // The bits have to go now, before the system works out the client area, or it would set
        // aside room for bars.
        if ((style & (WS_VSCROLL | WS_HSCROLL)) != 0)
            SetWindowLongA(combo, GWL_STYLE,
                           static_cast<LONG>(style & ~static_cast<DWORD>(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProcA(combo, message, wParam, lParam);
    }
    auto state = StateOf<ComboState>(combo);  // held while the message is handled
    if (!state)
        return DefWindowProcA(combo, message, wParam, lParam);
    const DWORD type = TypeOf(combo);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(combo, GWL_STYLE));
    switch (message) {
        case WM_CREATE: {
            HINSTANCE instance =
                reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(combo, GWLP_HINSTANCE));
            if (type == CBS_DROPDOWN || type == CBS_SIMPLE) {
                const DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT | ES_NOHIDESEL |
                                        ((style & CBS_AUTOHSCROLL) != 0 ? ES_AUTOHSCROLL : 0u);
                // The size of 10 by 10 is a placeholder; FitClosedHeight below gives the edit its
                // real place.
                state->edit = CreateWindowExA(
                    0, "Edit", "", editStyle, 0, 0, 10, 10, combo,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboEditId)), instance, nullptr);
                // Returning -1 makes CreateWindowEx fail and destroys the box. WM_DESTROY can then
                // come with no list yet, so it checks for null.
                if (state->edit == nullptr)
                    return -1;
            }
            // LBS_NOTIFY is what makes the list report LBN_SELCHANGE, on which the keyboard
            // choices in WM_COMMAND depend.
            const DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_COMBOBOX | LBS_NOTIFY |
                                    LBS_HASSTRINGS | ((style & CBS_SORT) != 0 ? LBS_SORT : 0u);
            // The last argument carries the box's handle to HandleList, which reads it from
            // lpCreateParams in WM_NCCREATE.
            state->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "",
                                          listStyle, 0, 0, 10, 10, combo, nullptr, instance, combo);
            if (state->list == nullptr)
                return -1;
            FitClosedHeight(combo, *state);
            return 0;
        }
        case WM_DESTROY:
            // The list is no child of the box, so it would outlive a box destroyed alone. When the
            // top-level window goes, the list it owns may already be gone, hence IsWindow.
            if (state->list != nullptr && IsWindow(state->list))
                DestroyWindow(state->list);
            return 0;
        case WM_NCDESTROY:
            DetachControlState(combo);
            return DefWindowProcA(combo, message, wParam, lParam);
        case WM_WINDOWPOSCHANGING: {
            auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
            // Any height but the closed one is kept as the dropped height and replaced. Sizing a
            // box closed at 24 to 150 stores 150 and leaves it 24 high; sizing it to 24 leaves the
            // stored height as it was. With SWP_NOSIZE the cy field means nothing and is not read.
            if (position != nullptr && !state->resizing && (position->flags & SWP_NOSIZE) == 0 &&
                state->closedHeight > 0 && position->cy != state->closedHeight) {
                state->droppedHeight = position->cy;
                position->cy = state->closedHeight;
            }
            return DefWindowProcA(combo, message, wParam, lParam);
        }
        case WM_SIZE:
            if (state->edit != nullptr) {
                const RECT text = TextRect(combo);
                SetWindowPos(state->edit, nullptr, text.left, text.top, text.right - text.left,
                             text.bottom - text.top, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            InvalidateRect(combo, nullptr, TRUE);
            return 0;
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
            const auto* asked = reinterpret_cast<const MSG*>(lParam);
            // In an open list Enter and Escape belong to the box. Without this a dialog would use
            // them for its default and cancel buttons; with the list closed it still does.
            if (asked != nullptr && asked->message == WM_KEYDOWN && state->dropped &&
                (asked->wParam == VK_RETURN || asked->wParam == VK_ESCAPE))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_ERASEBKGND:
            // Paint fills the whole client area, so erasing first would only flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(combo, &paint);
            if (dc != nullptr)
                Paint(combo, *state, dc);
            EndPaint(combo, &paint);
            return 0;
        }
        case WM_SETFONT:
            state->font = reinterpret_cast<HFONT>(wParam);
            if (state->edit != nullptr)
                SendMessageA(state->edit, WM_SETFONT, wParam, FALSE);
            SendMessageA(state->list, WM_SETFONT, wParam, FALSE);
            // Comes after the edit and list have the font. A font 20 high makes the closed box 20
            // + 2 + 6 = 28.
            FitClosedHeight(combo, *state);
            if (LOWORD(lParam) != 0)
                InvalidateRect(combo, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(state->font);
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORLISTBOX:
            // The edit's colours are the box's parent's to give.
            if (GetParent(combo) != nullptr)
                return SendMessageA(GetParent(combo), message, wParam, lParam);
            return DefWindowProcA(combo, message, wParam, lParam);
        case WM_SETFOCUS:
            if (state->edit != nullptr) {
                SetFocus(state->edit);  // its EN_SETFOCUS announces the box's focus
                return 0;
            }
            state->focused = true;
            InvalidateRect(combo, nullptr, TRUE);
            NotifyParent(combo, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            // The box loses the focus when it passes it to its edit. Reporting that would announce
            // CBN_KILLFOCUS just as the focus arrives; EN_KILLFOCUS reports the real loss.
            if (state->edit != nullptr)
                return 0;
            // Closing first puts CBN_SELENDCANCEL and CBN_CLOSEUP ahead of CBN_KILLFOCUS.
            if (state->dropped)
                RollUp(combo, *state, false);
            if (!IsWindow(combo))
                return 0;
            state->focused = false;
            InvalidateRect(combo, nullptr, TRUE);
            NotifyParent(combo, CBN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            // Disabling a parent does not change a child's own enabled state, so the edit is told
            // separately.
            if (state->edit != nullptr)
                EnableWindow(state->edit, static_cast<BOOL>(wParam));
            if (wParam == 0 && state->dropped)
                RollUp(combo, *state, false);
            InvalidateRect(combo, nullptr, TRUE);
            return 0;
        case WM_COMMAND: {
            const auto from = reinterpret_cast<HWND>(lParam);
            const WORD code = HIWORD(wParam);
            // Without an edit the pointer is null, and so is lParam in a command from a menu or
            // accelerator. The second test keeps the two from matching.
            if (from == state->edit && state->edit != nullptr) {
                switch (code) {
                    case EN_UPDATE:
                        NotifyParent(combo, CBN_EDITUPDATE);
                        break;
                    case EN_CHANGE:
                        NotifyParent(combo, CBN_EDITCHANGE);
                        break;
                    case EN_SETFOCUS:
                        state->focused = true;
                        SendMessageA(state->edit, EM_SETSEL, 0, -1);
                        NotifyParent(combo, CBN_SETFOCUS);
                        break;
                    case EN_KILLFOCUS:
                        if (state->dropped)
                            RollUp(combo, *state, false);
                        if (!IsWindow(combo))
                            break;
                        state->focused = false;
                        NotifyParent(combo, CBN_KILLFOCUS);
                        break;
                    default:
                        break;
                }
                return 0;
            }
            if (from == state->list && code == LBN_SELCHANGE) {
                // A choice by keyboard: the open list stays, a closed box ends its choice.
                if (!state->dropped)
                    NotifyParent(combo, CBN_SELENDOK);
                if (!IsWindow(combo))
                    return 0;
                // The parent hears of the change before ShowChoice runs: CB_GETCURSEL already
                // gives the new index, while the edit still holds its old text.
                NotifyParent(combo, CBN_SELCHANGE);
                if (IsWindow(combo))
                    ShowChoice(combo, *state);
                return 0;
            }
            if (from == state->list && code == LBN_DBLCLK)
                NotifyParent(combo, CBN_DBLCLK);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Moving the focus sends notifications, during which the parent may destroy the box;
            // hence the check before going on.
            SetFocus(state->edit != nullptr ? state->edit : combo);
            if (!IsWindow(combo))
                return 0;
            const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            const RECT button = ButtonRect(combo);
            // A drop-down list opens from anywhere on the box, a box with an edit only from its
            // button. While the list is open its capture takes the press, so closing by mouse goes
            // through HandleList instead.
            if (type == CBS_DROPDOWNLIST || PtInRect(&button, at) != FALSE)
                Flip(combo, *state);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_F4) {
                Flip(combo, *state);
                return 0;
            }
            if ((wParam == VK_RETURN || wParam == VK_ESCAPE) && state->dropped) {
                RollUp(combo, *state, wParam == VK_RETURN);
                return 0;
            }
            // The list moves its own selection and reports back with LBN_SELCHANGE, so the parent
            // is told in WM_COMMAND, not here.
            if (IsNavigationKey(wParam) && (type == CBS_DROPDOWNLIST || state->edit != nullptr))
                SendMessageA(state->list, WM_KEYDOWN, wParam, lParam);
            return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 says that Alt is down; a system key can also arrive without it.
            if ((lParam & 0x20000000) != 0 && (wParam == VK_UP || wParam == VK_DOWN)) {
                Flip(combo, *state);
                return 0;
            }
            return DefWindowProcA(combo, message, wParam, lParam);
        case WM_CHAR:
            if (type == CBS_DROPDOWNLIST)
                SendMessageA(state->list, WM_CHAR, wParam, lParam);
            else if (state->edit != nullptr)
                SendMessageA(state->edit, WM_CHAR, wParam, lParam);
            return 0;
        case WM_SETTEXT:
            if (state->edit != nullptr)
                return SendMessageA(state->edit, WM_SETTEXT, wParam, lParam);
            {
                // A drop-down list shows only its items: the text chooses one.
                const LRESULT index = lParam != 0 ? SendMessageA(state->list, LB_FINDSTRINGEXACT,
                                                                 static_cast<WPARAM>(-1), lParam)
                                                  : LB_ERR;
                // Text that matches no item leaves the current choice as it was.
                if (index < 0)
                    return CB_ERR;
                SendMessageA(state->list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
                InvalidateRect(combo, nullptr, TRUE);
                return TRUE;
            }
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            if (state->edit != nullptr)
                return SendMessageA(state->edit, message, wParam, lParam);
            const int index = CurrentIndex(*state);
            const std::string text = index >= 0 ? ItemText(*state, index) : std::string();
            if (message == WM_GETTEXTLENGTH)
                return static_cast<LRESULT>(text.size());
            // Must come before the subtraction below, where a size of 0 would wrap round to a huge
            // count.
            if (wParam == 0 || lParam == 0)
                return 0;
            // The size given includes the terminator. "Green" with a size of 4 copies min(5, 3) =
            // 3 characters, writes "Gre" and a zero, and returns 3.
            const size_t count = std::min(text.size(), static_cast<size_t>(wParam) - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), text.data(), count);
            reinterpret_cast<char*>(lParam)[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case CB_ADDSTRING:
            // CB_ERR and CB_ERRSPACE have the same values as LB_ERR and LB_ERRSPACE, so the list's
            // results are returned as they are, here and in the messages below.
            return SendMessageA(state->list, LB_ADDSTRING, wParam, lParam);
        case CB_INSERTSTRING:
            return SendMessageA(state->list, LB_INSERTSTRING, wParam, lParam);
        case CB_DELETESTRING:
            return SendMessageA(state->list, LB_DELETESTRING, wParam, lParam);
        case CB_RESETCONTENT:
            SendMessageA(state->list, LB_RESETCONTENT, 0, 0);
            if (state->edit != nullptr)
                SendMessageA(state->edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
            InvalidateRect(combo, nullptr, TRUE);
            return CB_OKAY;
        case CB_GETCOUNT:
            return SendMessageA(state->list, LB_GETCOUNT, 0, 0);
        case CB_GETCURSEL:
            return CurrentIndex(*state);
        case CB_SETCURSEL: {
            const LRESULT result = SendMessageA(state->list, LB_SETCURSEL, wParam, 0);
            // LB_SETCURSEL returns LB_ERR for -1 even though it has cleared the selection, so -1
            // is tested separately. Any other failure leaves the edit's text alone. No
            // CBN_SELCHANGE is sent: the program made this choice itself.
            if (result >= 0 || static_cast<int>(wParam) == -1)
                ShowChoice(combo, *state);
            return result;
        }
        case CB_GETLBTEXT:
            // No size comes with the buffer: exactly the item and its terminator are written.
            return SendMessageA(state->list, LB_GETTEXT, wParam, lParam);
        case CB_GETLBTEXTLEN:
            return SendMessageA(state->list, LB_GETTEXTLEN, wParam, 0);
        case CB_FINDSTRING:
            return SendMessageA(state->list, LB_FINDSTRING, wParam, lParam);
        case CB_FINDSTRINGEXACT:
            return SendMessageA(state->list, LB_FINDSTRINGEXACT, wParam, lParam);
        case CB_SELECTSTRING: {
            const LRESULT index = SendMessageA(state->list, LB_SELECTSTRING, wParam, lParam);
            if (index >= 0)
                ShowChoice(combo, *state);
            return index;
        }
        case CB_SETITEMDATA:
            return SendMessageA(state->list, LB_SETITEMDATA, wParam, lParam);
        case CB_GETITEMDATA:
            return SendMessageA(state->list, LB_GETITEMDATA, wParam, 0);
        case CB_GETITEMHEIGHT:
            // An index of -1 asks for the text field, not an item: 24 - 6 = 18 in the box above.
            if (static_cast<int>(wParam) == -1)
                return state->closedHeight - 2 * kBorder;
            return SendMessageA(state->list, LB_GETITEMHEIGHT, 0, 0);
        case CB_SETEDITSEL:
            if (state->edit == nullptr)
                return CB_ERR;
            // The two ends are packed as 16-bit halves and widened with their sign. A high half of
            // 0xFFFF becomes -1, which EM_SETSEL takes as the end of the text; unsigned it would
            // be 65535.
            SendMessageA(state->edit, EM_SETSEL,
                         static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                         static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lParam))));
            return TRUE;
        case CB_GETEDITSEL:
            if (state->edit == nullptr)
                return CB_ERR;
            return SendMessageA(state->edit, EM_GETSEL, wParam, lParam);
        case CB_LIMITTEXT:
            if (state->edit == nullptr)
                return CB_ERR;
            SendMessageA(state->edit, EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_SHOWDROPDOWN:
            if (wParam != 0)
                DropDown(combo, *state);
            else if (state->dropped)
                RollUp(combo, *state, false);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return state->dropped ? TRUE : FALSE;
        case CB_GETDROPPEDCONTROLRECT: {
            if (lParam == 0)
                return CB_ERR;
            RECT rect{};
            GetWindowRect(combo, &rect);
            // Screen coordinates, with the top of the closed box. The maximum covers a box made
            // lower than its closed height: made 10 high and closed at 24, it reports 24.
            rect.bottom = rect.top + std::max(state->droppedHeight, state->closedHeight);
            *reinterpret_cast<RECT*>(lParam) = rect;
            return CB_OKAY;
        }
        default:
            return DefWindowProcA(combo, message, wParam, lParam);
    }
}

// The drop-down list: the box's list box with the mouse of a pop-up that holds the capture.
LRESULT HandleList(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // The list box code handles the message first; the box's handle can be stored only once
        // StateOf finds a state.
        const LRESULT result = ListBoxMessage(list, message, wParam, lParam);
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (auto state = StateOf<ListBoxState>(list); state && create != nullptr)
            state->combo = static_cast<HWND>(create->lpCreateParams);
        return result;
    }
    auto state = StateOf<ListBoxState>(list);
    // Until its box is known the window behaves as a plain list box.
    if (!state || state->combo == nullptr)
        return ListBoxMessage(list, message, wParam, lParam);
    // Under capture the mouse can be left of or above the list, so the halves are read as signed:
    // 0xFFF6 is -10, not 65526.
    const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    switch (message) {
        case WM_MOUSEACTIVATE:
            // Keeps the focus in the box. If a click activated the list, the box would lose the
            // focus and roll the list up before the click counted.
            return MA_NOACTIVATE;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            const int index = ListItemAt(list, *state, at);
            RECT client{};
            GetClientRect(list, &client);
            if (PtInRect(&client, at) == FALSE) {
                // A press outside the list (the box itself among it) dismisses it.
                ComboListDismissed(state->combo);
                return 0;
            }
            // A press only moves the selection; the choice is made on release.
            if (index >= 0)
                SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            return 0;
        }
        case WM_MOUSEMOVE: {
            // The item under the mouse follows it, as Windows tracks it.
            const int index = ListItemAt(list, *state, at);
            // LB_SETCURSEL sends no LBN_SELCHANGE, so the parent hears nothing while the mouse
            // moves. The comparison avoids selecting the same item again at each move.
            if (index >= 0 && index != static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)))
                SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            return 0;
        }
        case WM_LBUTTONUP: {
            // The release that dropped the list (over the box) chooses nothing.
            const int index = ListItemAt(list, *state, at);
            if (index >= 0) {
                SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
                ComboListChosen(state->combo);
            }
            return 0;
        }
        case WM_CAPTURECHANGED:
            // RollUp's ReleaseCapture raises this message itself, after the box has been marked
            // closed; nothing is left to do.
            return 0;
        default:
            return ListBoxMessage(list, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace tovex::platform::user::combining

namespace tovex::platform::user {

bool ComboIsDropped(HWND combo) {
    auto state = StateOf<combining::ComboState>(combo);
    return state && state->dropped;
}

// Ends a mouse choice. LB_SETCURSEL told the parent nothing, so CBN_SELCHANGE is sent here, after
// RollUp has sent CBN_SELENDOK and CBN_CLOSEUP. Each step can run parent code that destroys the
// box, so IsWindow is asked again before the next.
void ComboListChosen(HWND combo) {
    auto state = StateOf<combining::ComboState>(combo);
    if (!state)
        return;
    combining::RollUp(combo, *state, true);
    if (!IsWindow(combo))
        return;
    NotifyParent(combo, CBN_SELCHANGE);
    if (IsWindow(combo))
        combining::ShowChoice(combo, *state);
}

// Cancels without CBN_SELCHANGE and without touching the edit's text.
void ComboListDismissed(HWND combo) {
    if (auto state = StateOf<combining::ComboState>(combo))
        combining::RollUp(combo, *state, false);
}

// Compares with the edit stored in the parent's state, so another child of a box does not count,
// nor does a window with no parent.
bool IsComboEdit(HWND edit) {
    HWND parent = GetParent(edit);
    auto state = parent != nullptr ? StateOf<combining::ComboState>(parent) : nullptr;
    return state && state->edit == edit;
}

LRESULT CALLBACK ComboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return combining::Handle(window, message, wParam, lParam);
}

LRESULT CALLBACK ComboListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return combining::HandleList(window, message, wParam, lParam);
}

}  // namespace tovex::platform::user
