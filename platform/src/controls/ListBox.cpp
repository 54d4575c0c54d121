// The "ListBox" class: items with texts and data (LBS_SORT keeps them in order without regard
// to case), the three selection kinds (one item, LBS_MULTIPLESEL, LBS_EXTENDEDSEL with Shift
// and Ctrl) by mouse and keyboard, LBN_SELCHANGE and LBN_DBLCLK with LBS_NOTIFY, WM_VKEYTOITEM
// to the parent with LBS_WANTKEYBOARDINPUT, a height of whole items unless
// LBS_NOINTEGRALHEIGHT, a vertical scroll bar (WS_VSCROLL) while the items overflow, and
// WM_CTLCOLORLISTBOX before drawing. LB_GETTEXT takes no buffer
// size, as on Windows: it writes exactly the item and its terminator, so callers ask
// LB_GETTEXTLEN first.
#include "controls/ListBox.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "controls/ControlState.h"
#include "controls/SystemClasses.h"
#include "wingdi.h"

// Inside a namespace of its own: unity builds put the controls' files into one unit.
namespace tovex::platform::user::listing {
namespace {

// The gap in pixels between a row's left edge and its text; the highlight and the focus frame
// still span the whole row.
constexpr LONG kTextIndent = 2;

DWORD StyleOf(HWND list) {
    return static_cast<DWORD>(GetWindowLongA(list, GWL_STYLE));
}

// LBS_EXTENDEDSEL is tested first, so a list with both style bits counts as extended.
SelectionKind KindOf(HWND list) {
    const DWORD style = StyleOf(list);
    if ((style & LBS_EXTENDEDSEL) != 0)
        return SelectionKind::Extended;
    if ((style & LBS_MULTIPLESEL) != 0)
        return SelectionKind::Multiple;
    return SelectionKind::Single;
}

int Count(const ListBoxState& state) {
    return static_cast<int>(state.items.size());
}

// Takes a message parameter as a signed number, so a huge wParam turns negative and is refused. It
// must pass before a parameter is used to index the items; in an empty list no index passes.
bool Valid(const ListBoxState& state, LONG_PTR index) {
    return index >= 0 && index < Count(state);
}

// Compares byte by byte after tolower. The casts to unsigned char matter: tolower is undefined for
// the negative values that a signed char gives for bytes above 127.
int CompareNoCase(const std::string& left, const std::string& right) {
    const size_t length = std::min(left.size(), right.size());
    for (size_t index = 0; index < length; ++index) {
        const int a = std::tolower(static_cast<unsigned char>(left[index]));
        const int b = std::tolower(static_cast<unsigned char>(right[index]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // All shared bytes are equal here, so the shorter text comes first: "ab" against "ABC" gives
    // -1.
    return left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1);
}

// The length test keeps a text shorter than the prefix from matching. An empty prefix matches
// every item.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

// The single way out for list notifications. For a combo box the code travels in the high word and
// the list's handle in lParam, with 0 as the identifier.
void Notify(HWND list, const ListBoxState& state, int code) {
    if (state.combo != nullptr) {
        // The drop-down list of a combo box tells the box, which words it for its parent.
        SendMessageA(state.combo, WM_COMMAND, MAKEWPARAM(0, static_cast<WORD>(code)),
                     reinterpret_cast<LPARAM>(list));
        return;
    }
    NotifyParent(list, code);
}

// LBS_NOTIFY decides only for an ordinary list; a combo box is told of each change whatever the
// style says.
void NotifySelectionChange(HWND list, const ListBoxState& state) {
    if ((StyleOf(list) & LBS_NOTIFY) != 0 || state.combo != nullptr)
        Notify(list, state, LBN_SELCHANGE);
}

void Redraw(HWND list) {
    InvalidateRect(list, nullptr, TRUE);
}

// Takes the row height from the current font, through a memory DC so that no window DC is needed.
// A height set by LB_SETITEMHEIGHT wins and stays.
void MeasureItems(HWND list, ListBoxState& state) {
    if (state.itemHeightSet)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old =
        SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // The old font goes back first, so the list's font is not still selected in a DC that is being
    // deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    // The height is a divisor in VisibleItems, FitHeight and ListItemAt, so it must not be 0.
    state.itemHeight = std::max<LONG>(1, metrics.tmHeight);
    (void)list;
}

// Counts whole rows, rounding down, but at least one: a client height of 50 with rows of 16 gives
// 3, and a height of 10 gives 1. Paging and scrolling thus always have a row to work with.
int VisibleItems(HWND list, const ListBoxState& state) {
    RECT client{};
    GetClientRect(list, &client);
    return std::max(1, static_cast<int>((client.bottom - client.top) / state.itemHeight));
}

// The vertical bar follows the items: shown while they overflow (or, with
// LBS_DISABLENOSCROLL, disabled while they do not), its thumb at the first item shown.
void UpdateScrollBar(HWND list, ListBoxState& state) {
    // Showing or hiding the bar changes the client area, and the WM_SIZE this causes comes back
    // here through ClampTop. The flag ends that inner call before it sets the bar again.
    if (!state.scrollBar || state.updatingBar)
        return;
    state.updatingBar = true;
    // With the page size given, the thumb's furthest position is maximum - page + 1. For 10 items
    // and 4 rows the range is 0 to 9 and the furthest position 6, the same limit that ClampTop
    // puts on the first item.
    SCROLLINFO info{sizeof info,
                    SIF_RANGE | SIF_PAGE | SIF_POS,
                    0,
                    std::max(0, Count(state) - 1),
                    static_cast<UINT>(VisibleItems(list, state)),
                    state.top,
                    0};
    if ((StyleOf(list) & LBS_DISABLENOSCROLL) != 0)
        info.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(list, SB_VERT, &info, TRUE);
    state.updatingBar = false;
}

// Callers may set `top` to any value and then call this, which brings it into range and passes it
// to the bar. With 10 items and 4 rows the highest `top` is 6; when all the items fit it is 0.
void ClampTop(HWND list, ListBoxState& state) {
    const int most = std::max(0, Count(state) - VisibleItems(list, state));
    state.top = std::clamp(state.top, 0, most);
    UpdateScrollBar(list, state);
}

// Scrolls no further than needed. With 4 rows and `top` at 2, items 2 to 5 are in view: item 7
// moves `top` to 4, item 1 moves it to 1, and item 4 leaves it alone.
void ShowItem(HWND list, ListBoxState& state, int index) {
    if (!Valid(state, index))
        return;
    const int visible = VisibleItems(list, state);
    if (index < state.top)
        state.top = index;
    else if (index >= state.top + visible)
        state.top = index - visible + 1;
    ClampTop(list, state);
}

// Without LBS_NOINTEGRALHEIGHT the list shows whole items only: its height shrinks to them.
void FitHeight(HWND list, ListBoxState& state) {
    if ((StyleOf(list) & LBS_NOINTEGRALHEIGHT) != 0 || state.combo != nullptr)
        return;
    RECT client{};
    GetClientRect(list, &client);
    // The part of a row left at the bottom: a client height of 100 with rows of 16 leaves 4, and
    // the list shrinks to 96, six rows.
    const LONG extra = (client.bottom - client.top) % state.itemHeight;
    // A list lower than one row keeps its height; otherwise the remainder would be the whole
    // client area and nothing would be left of it.
    if (extra == 0 || client.bottom - client.top < state.itemHeight)
        return;
    RECT window{};
    GetWindowRect(list, &window);
    // SetWindowPos wants the outer size, so the remainder is taken from the window's height and
    // not the client's; the borders keep their share.
    SetWindowPos(list, nullptr, 0, 0, window.right - window.left,
                 window.bottom - window.top - extra, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns the position of the new item, or LB_ERR for a position outside the list. A null text
// becomes an empty one, -1 appends, and `sorted` makes the index irrelevant.
int Insert(HWND list, ListBoxState& state, LONG_PTR index, const char* text, bool sorted) {
    ListItem item;
    item.text = text != nullptr ? text : "";
    int at = Count(state);
    if (sorted) {
        at = 0;
        // Passing equal texts too keeps them in order of arrival: "b" added to "a", "B", "c" lands
        // at 2. The scan stops at the first greater text, so it counts on the items being in order
        // already.
        while (at < Count(state) &&
               CompareNoCase(state.items[static_cast<size_t>(at)].text, item.text) <= 0)
            ++at;
    } else if (index != -1) {
        if (index < 0 || index > Count(state))
            return LB_ERR;
        at = static_cast<int>(index);
    }
    state.items.insert(state.items.begin() + at, std::move(item));
    // Caret and anchor stay with their items, which have moved down one: a caret at 3 becomes 4
    // after an insertion at 1. The value -1, for none, is below any position and stays. Selection
    // needs no such care, as its flag is in the item.
    if (state.caret >= at)
        ++state.caret;
    if (state.anchor >= at)
        ++state.anchor;
    ClampTop(list, state);
    Redraw(list);
    return at;
}

// Returns the number of items left, or LB_ERR for a bad index.
int Delete(HWND list, ListBoxState& state, LONG_PTR index) {
    if (!Valid(state, index))
        return LB_ERR;
    const int at = static_cast<int>(index);
    state.items.erase(state.items.begin() + at);
    // Runs after the erase, so Count is already the new number. An index behind the deleted item
    // moves up one; an index on it stays and so names the item that followed. If the last of three
    // items goes, a 2 becomes 1, and when the list is emptied the result is -1.
    auto follow = [&](int& value) {
        if (value > at)
            --value;
        else if (value == at)
            value = std::min(value, Count(state) - 1);
        if (value >= Count(state))
            value = Count(state) - 1;
    };
    follow(state.caret);
    follow(state.anchor);
    ClampTop(list, state);
    Redraw(list);
    return Count(state);
}

// Looks at the flags instead of the caret, because LB_SETCURSEL with -1 clears the selection and
// leaves the caret where it was.
int SelectedIndex(const ListBoxState& state) {
    for (int index = 0; index < Count(state); ++index) {
        if (state.items[static_cast<size_t>(index)].selected)
            return index;
    }
    return LB_ERR;
}

// A single-selection list: only `index` selected (-1: none).
void SelectOnly(ListBoxState& state, int index) {
    for (int item = 0; item < Count(state); ++item)
        state.items[static_cast<size_t>(item)].selected = item == index;
}

// The ends may come in either order and may lie outside the list: 7 to 3 in a list of five items
// touches 3 and 4.
void SelectRange(ListBoxState& state, int from, int to, bool select) {
    if (from > to)
        std::swap(from, to);
    for (int item = std::max(0, from); item <= to && item < Count(state); ++item)
        state.items[static_cast<size_t>(item)].selected = select;
}

// The item a find starts after, wrapping; -1 when none matches.
int Find(const ListBoxState& state, LONG_PTR after, const char* text, bool exact) {
    if (text == nullptr || Count(state) == 0)
        return LB_ERR;
    const std::string wanted = text;
    // An `after` of -1, or one outside the list, starts the search at the first item.
    const int start = Valid(state, after) ? static_cast<int>(after) + 1 : 0;
    for (int step = 0; step < Count(state); ++step) {
        // With 4 items and `after` at 2 the order is 3, 0, 1, 2. The item at `after` comes last,
        // so it is still found when it is the only match.
        const int index = (start + step) % Count(state);
        const std::string& item = state.items[static_cast<size_t>(index)].text;
        if (exact ? CompareNoCase(item, wanted) == 0 : StartsWithNoCase(item, wanted))
            return index;
    }
    return LB_ERR;
}

// A choice by mouse or keyboard at `index`, with the keys held, in the list's selection kind.
void Choose(HWND list, ListBoxState& state, int index, bool shift, bool control, bool toggle) {
    // Choose changes flags, anchor and caret and scrolls to the item, but sends no notification;
    // each caller decides when the parent hears of it.
    if (!Valid(state, index))
        return;
    switch (KindOf(list)) {
        case SelectionKind::Single:
            SelectOnly(state, index);
            state.anchor = index;
            break;
        case SelectionKind::Multiple:
            // Without `toggle` only the caret moves in this kind.
            if (toggle)
                state.items[static_cast<size_t>(index)].selected =
                    !state.items[static_cast<size_t>(index)].selected;
            break;
        case SelectionKind::Extended:
            if (shift) {
                // Shift alone replaces the selection, while Shift with Ctrl adds the range to it.
                if (!control)
                    SelectOnly(state, -1);
                // The anchor stays, so the next Shift choice spans from the same item: with the
                // anchor at 3, choosing 6 selects 3 to 6, and choosing 1 then selects 1 to 3.
                // Without an anchor the range is the one item.
                SelectRange(state, state.anchor < 0 ? index : state.anchor, index, true);
            } else if (control) {
                if (toggle) {
                    state.items[static_cast<size_t>(index)].selected =
                        !state.items[static_cast<size_t>(index)].selected;
                    state.anchor = index;
                }
            } else {
                SelectOnly(state, index);
                state.anchor = index;
            }
            break;
    }
    state.caret = index;
    ShowItem(list, state, index);
    Redraw(list);
}

// Works in three steps: the parent may answer for the key, the key gives a target index, and then
// either the caret moves alone or Choose selects the target.
void KeyDown(HWND list, ListBoxState& state, WPARAM key) {
    int caret = state.caret;
    if ((StyleOf(list) & LBS_WANTKEYBOARDINPUT) != 0 && GetParent(list) != nullptr &&
        state.combo == nullptr) {
        // The parent gets the key in the low word and the caret in the high word, with 0 standing
        // in for no caret.
        const LRESULT answer =
            SendMessageA(GetParent(list), WM_VKEYTOITEM,
                         MAKEWPARAM(static_cast<WORD>(key), static_cast<WORD>(std::max(caret, 0))),
                         reinterpret_cast<LPARAM>(list));
        // The parent's code may have destroyed the list during the call, so the window is checked
        // before it is used again. An answer of -2 means that the parent has dealt with the key
        // itself.
        if (!IsWindow(list) || answer == -2)
            return;
        if (answer >= 0 && Valid(state, answer))
            caret = static_cast<int>(answer);
    }
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const int page = VisibleItems(list, state);
    const int last = Count(state) - 1;
    int target = -1;
    switch (key) {
        case VK_UP:
        case VK_LEFT:
            // With no caret (-1), Up and Down both lead to item 0. In an empty list `last` is -1,
            // and the check after the switch stops whatever target comes out here.
            target = std::max(0, caret - 1);
            break;
        case VK_DOWN:
        case VK_RIGHT:
            target = std::min(last, caret + 1);
            break;
        case VK_PRIOR:
            // Moves one row less than a page, so the old and the new caret item fit in view
            // together: from 10 with 4 rows to 7.
            target = std::max(0, caret - page + 1);
            break;
        case VK_NEXT:
            target = std::min(last, std::max(caret, 0) + page - 1);
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = last;
            break;
        case VK_SPACE:
            if (KindOf(list) != SelectionKind::Single && Valid(state, caret)) {
                // For an extended list Space acts as if Ctrl were held, so it flips the caret's
                // item and leaves the others as they are; with Shift it adds the range from the
                // anchor.
                Choose(list, state, caret, shift, KindOf(list) == SelectionKind::Extended, true);
                NotifySelectionChange(list, state);
            }
            return;
        default:
            return;
    }
    if (last < 0)
        return;
    const bool extended = KindOf(list) == SelectionKind::Extended;
    // The selection stays as it is, so the user can walk to another item and flip it with Space.
    if (KindOf(list) == SelectionKind::Multiple || (extended && control && !shift)) {
        // The caret moves alone.
        state.caret = target;
        ShowItem(list, state, target);
        Redraw(list);
        return;
    }
    Choose(list, state, target, shift && extended, false, false);
    NotifySelectionChange(list, state);
}

void Paint(HWND list, ListBoxState& state, HDC dc) {
    RECT client{};
    GetClientRect(list, &client);
    const bool enabled = IsWindowEnabled(list) != FALSE;
    // The list in a combo box takes its colours from the parent of the box, not from the box.
    HWND colourParent = state.combo != nullptr ? GetParent(state.combo) : GetParent(list);
    HBRUSH brush = nullptr;
    // The handler may also set the text colour in the DC, so this has to come before that colour
    // is read. The returned brush is only used here and not deleted.
    if (colourParent != nullptr)
        brush = reinterpret_cast<HBRUSH>(SendMessageA(colourParent, WM_CTLCOLORLISTBOX,
                                                      reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(list)));
    if (brush == nullptr)
        brush = GetSysColorBrush(COLOR_WINDOW);
    FillRect(dc, &client, brush);
    HGDIOBJ oldFont =
        SelectObject(dc, state.font != nullptr ? state.font : GetStockObject(SYSTEM_FONT));
    // Comes after the parent's answer, so that a disabled list is grey whatever text colour the
    // parent chose.
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    // SetTextColor returns the colour it replaces: setting 0 and then putting the old value back
    // reads the current colour, which each selected row needs for restoring it.
    const COLORREF textColour = SetTextColor(dc, 0);
    SetTextColor(dc, textColour);
    SetBkMode(dc, TRANSPARENT);
    // One row more than fits whole, so that an item cut off at the bottom edge is drawn too.
    const int visible = VisibleItems(list, state) + 1;
    for (int index = state.top; index < Count(state) && index < state.top + visible; ++index) {
        const ListItem& item = state.items[static_cast<size_t>(index)];
        RECT row{client.left, client.top + (index - state.top) * state.itemHeight, client.right,
                 client.top + (index - state.top + 1) * state.itemHeight};
        if (item.selected) {
            FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        TextOutA(dc, row.left + kTextIndent, row.top, item.text.data(),
                 static_cast<int>(item.text.size()));
        if (item.selected)
            SetTextColor(dc, textColour);
        // The focus frame follows the caret and not the selection, and is drawn last so that the
        // row's fill does not cover it.
        if (state.focused && index == state.caret)
            DrawFocusRect(dc, &row);
    }
    SelectObject(dc, oldFont);
}

// The halves are read as signed numbers because a captured mouse can be left of or above the
// window: 0xFFF6 is -10, not 65526.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

}  // namespace

// The state is attached at WM_NCCREATE and detached at WM_NCDESTROY; everything between works on
// it. Handlers that change the items or the first item shown finish with ClampTop and Redraw,
// directly or through a helper.
LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto state = AttachNewState<ListBoxState>(window);
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // Kept from the creation style; UpdateScrollBar goes by this flag and not by the window's
        // current style.
        state->scrollBar = create != nullptr && (create->style & WS_VSCROLL) != 0;
        MeasureItems(window, *state);
        return DefWindowProcA(window, message, wParam, lParam);
    }
    auto state = StateOf<ListBoxState>(window);  // held while the message is handled
    // A window can get messages before WM_NCCREATE and after its state is detached; those take the
    // default way.
    if (!state)
        return DefWindowProcA(window, message, wParam, lParam);
    const SelectionKind kind = KindOf(window);
    switch (message) {
        case WM_CREATE:
            // The height is settled first because the bar's page size depends on it.
            FitHeight(window, *state);
            UpdateScrollBar(window, *state);
            return 0;
        case WM_VSCROLL: {
            const int page = VisibleItems(window, *state);
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    // These cases may push `top` out of range for a moment; ClampTop after the
                    // switch brings it back.
                    --state->top;
                    break;
                case SB_LINEDOWN:
                    ++state->top;
                    break;
                case SB_PAGEUP:
                    state->top -= page;
                    break;
                case SB_PAGEDOWN:
                    state->top += page;
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    state->top = HIWORD(wParam);
                    break;
                case SB_TOP:
                    state->top = 0;
                    break;
                case SB_BOTTOM:
                    // One past the last item on purpose: ClampTop lowers it to the last full page,
                    // 6 for 10 items in 4 rows.
                    state->top = Count(*state);
                    break;
                default:
                    return 0;
            }
            ClampTop(window, *state);
            Redraw(window);
            return 0;
        }
        case WM_NCDESTROY:
            DetachControlState(window);
            return DefWindowProcA(window, message, wParam, lParam);
        case WM_GETDLGCODE:
            // Tells a dialog box to leave arrow keys and characters to the list instead of using
            // them to move between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_ERASEBKGND:
            // Claims the erasing as done, since Paint fills the whole client area itself; a
            // separate erase would flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window, &paint);
            if (dc != nullptr)
                Paint(window, *state, dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_SETFONT:
            // Only the handle is kept, so the font must exist for as long as the list uses it.
            // Null means the system font.
            state->font = reinterpret_cast<HFONT>(wParam);
            MeasureItems(window, *state);
            // Must follow MeasureItems, as it fits the list to the new row height.
            FitHeight(window, *state);
            if (LOWORD(lParam) != 0)
                Redraw(window);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(state->font);
        case WM_SIZE:
        case WM_ENABLE:
            // A list that grows may have to scroll back: with 10 items and `top` at 6, going from
            // 4 rows to 7 brings `top` to 3.
            ClampTop(window, *state);
            Redraw(window);
            return 0;
        case WM_SETFOCUS:
            state->focused = true;
            Redraw(window);
            if (state->combo == nullptr)
                Notify(window, *state, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            state->focused = false;
            Redraw(window);
            if (state->combo == nullptr)
                Notify(window, *state, LBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            // A combo box's list does not take the focus on a click.
            if (state->combo == nullptr && GetFocus() != window)
                SetFocus(window);
            // The focus change runs handlers in other windows, and one of them may have destroyed
            // this list.
            if (!IsWindow(window))
                return 0;
            const int index = ListItemAt(window, *state, PointOf(lParam));
            if (index >= 0 && (StyleOf(window) & LBS_NOSEL) == 0)
                Choose(window, *state, index, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0,
                       true);
            // The mouse is captured even when no item was hit. The choice is made on the press but
            // reported on release, so a drag across many items gives one LBN_SELCHANGE.
            state->captured = true;
            SetCapture(window);
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!state->captured || GetCapture() != window || kind == SelectionKind::Multiple)
                return 0;
            const int index = ListItemAt(window, *state, PointOf(lParam));
            // In an extended list a drag counts as Shift and stretches the range from the anchor;
            // in a single one the selection moves along. The caret test skips moves within the
            // same item.
            if (index >= 0 && index != state->caret)
                Choose(window, *state, index, kind == SelectionKind::Extended, false, false);
            return 0;
        }
        case WM_LBUTTONUP:
            if (state->captured) {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this
                // procedure. If the capture was lost earlier, the flag is already false and the
                // release reports nothing.
                state->captured = false;
                if (GetCapture() == window)
                    ReleaseCapture();
                if (!state->items.empty())
                    NotifySelectionChange(window, *state);
            }
            return 0;
        case WM_CAPTURECHANGED:
            state->captured = false;
            return 0;
        case WM_LBUTTONDBLCLK:
            if ((StyleOf(window) & LBS_NOTIFY) != 0 || state->combo != nullptr)
                Notify(window, *state, LBN_DBLCLK);
            return 0;
        case WM_KEYDOWN:
            KeyDown(window, *state, wParam);
            return 0;
        case WM_CHAR: {
            // A typed character goes to the next item that starts with it.
            const char typed[2] = {static_cast<char>(wParam), '\0'};
            // Enter, Tab, Backspace and other control characters are not searched for.
            if (static_cast<unsigned char>(typed[0]) < 0x20)
                return 0;
            // Starting after the caret makes a repeated letter step through the matches: in "Ash",
            // "Birch", "Alder" with the caret at 0, "a" goes to 2 and the next "a" back to 0.
            const int index = Find(*state, state->caret, typed, false);
            if (index >= 0 && kind == SelectionKind::Single) {
                Choose(window, *state, index, false, false, false);
                NotifySelectionChange(window, *state);
            }
            return 0;
        }
        case LB_ADDSTRING:
            return Insert(window, *state, -1, reinterpret_cast<const char*>(lParam),
                          (StyleOf(window) & LBS_SORT) != 0);
        case LB_INSERTSTRING:
            // The given position holds even in a list with LBS_SORT.
            return Insert(window, *state, static_cast<LONG_PTR>(wParam),
                          reinterpret_cast<const char*>(lParam), false);
        case LB_DELETESTRING:
            return Delete(window, *state, static_cast<LONG_PTR>(wParam));
        case LB_RESETCONTENT:
            state->items.clear();
            state->caret = state->anchor = -1;
            state->top = 0;
            ClampTop(window, *state);
            Redraw(window);
            return LB_OKAY;
        case LB_GETCOUNT:
            return Count(*state);
        case LB_GETTEXT: {
            // No size comes with the buffer: exactly the item and its terminator are written.
            if (!Valid(*state, static_cast<LONG_PTR>(wParam)) || lParam == 0)
                return LB_ERR;
            const std::string& text = state->items[wParam].text;
            std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
            return static_cast<LRESULT>(text.size());
        }
        case LB_GETTEXTLEN:
            if (!Valid(*state, static_cast<LONG_PTR>(wParam)))
                return LB_ERR;
            return static_cast<LRESULT>(state->items[wParam].text.size());
        case LB_SETCURSEL: {
            if (kind != SelectionKind::Single)
                return LB_ERR;
            // The detour through int keeps -1 recognisable when a caller passes it as 0xFFFFFFFF
            // in a 64-bit wParam.
            const auto index = static_cast<LONG_PTR>(static_cast<int>(wParam));
            if (index == -1) {
                SelectOnly(*state, -1);
                Redraw(window);
                return LB_ERR;  // as Windows answers it, though nothing failed
            }
            if (!Valid(*state, index))
                return LB_ERR;
            SelectOnly(*state, static_cast<int>(index));
            // Caret and anchor follow, so the arrow keys continue from here. No LBN_SELCHANGE is
            // sent for a selection made by message.
            state->caret = state->anchor = static_cast<int>(index);
            ShowItem(window, *state, static_cast<int>(index));
            Redraw(window);
            return index;
        }
        case LB_GETCURSEL:
            if (kind == SelectionKind::Single)
                return SelectedIndex(*state);
            // In the other two kinds the answer is the caret's item, selected or not, and 0 when
            // there is no caret yet.
            return state->items.empty() ? LB_ERR : std::max(state->caret, 0);
        case LB_SETSEL: {
            if (kind == SelectionKind::Single)
                return LB_ERR;
            // Here the index is in lParam and wParam says whether to select; -1 means all items.
            const auto index = static_cast<LONG_PTR>(static_cast<int>(lParam));
            if (index == -1) {
                SelectRange(*state, 0, Count(*state) - 1, wParam != 0);
            } else {
                if (!Valid(*state, index))
                    return LB_ERR;
                state->items[static_cast<size_t>(index)].selected = wParam != 0;
            }
            Redraw(window);
            return LB_OKAY;
        }
        case LB_GETSEL:
            if (!Valid(*state, static_cast<LONG_PTR>(wParam)))
                return LB_ERR;
            return state->items[wParam].selected ? 1 : 0;
        case LB_GETSELCOUNT:
            if (kind == SelectionKind::Single)
                return LB_ERR;
            return std::count_if(state->items.begin(), state->items.end(),
                                 [](const ListItem& item) { return item.selected; });
        case LB_GETSELITEMS: {
            if (kind == SelectionKind::Single)
                return LB_ERR;
            if (lParam == 0)
                return LB_ERR;
            auto* indexes = reinterpret_cast<int*>(lParam);
            // wParam is the number of ints the buffer holds. The indexes are written in ascending
            // order until it is full, and the return value is how many were written.
            const auto most = static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFF));
            int written = 0;
            for (int index = 0; index < Count(*state) && written < most; ++index) {
                if (state->items[static_cast<size_t>(index)].selected)
                    indexes[written++] = index;
            }
            return written;
        }
        case LB_SELITEMRANGE:
            if (kind == SelectionKind::Single)
                return LB_ERR;
            // The two ends are 16-bit halves of lParam; SelectRange sorts them and cuts them to
            // the list.
            SelectRange(*state, LOWORD(lParam), HIWORD(lParam), wParam != 0);
            Redraw(window);
            return LB_OKAY;
        case LB_SETITEMDATA:
            if (!Valid(*state, static_cast<LONG_PTR>(wParam)))
                return LB_ERR;
            // Kept as a plain number: deleting the item or clearing the list frees nothing it may
            // point to.
            state->items[wParam].data = static_cast<ULONG_PTR>(lParam);
            return TRUE;
        case LB_GETITEMDATA:
            if (!Valid(*state, static_cast<LONG_PTR>(wParam)))
                return LB_ERR;
            return static_cast<LRESULT>(state->items[wParam].data);
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return Find(*state, static_cast<LONG_PTR>(static_cast<int>(wParam)),
                        reinterpret_cast<const char*>(lParam), message == LB_FINDSTRINGEXACT);
        case LB_SELECTSTRING: {
            if (kind != SelectionKind::Single)
                return LB_ERR;
            const int index = Find(*state, static_cast<LONG_PTR>(static_cast<int>(wParam)),
                                   reinterpret_cast<const char*>(lParam), false);
            // Goes through LB_SETCURSEL so that flags, caret, anchor and scrolling change just as
            // for a direct selection.
            if (index >= 0)
                SendMessageA(window, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            return index;
        }
        case LB_GETTOPINDEX:
            return state->top;
        case LB_SETTOPINDEX:
            // Index 0 is accepted even when the list is empty. A valid index near the end may
            // still be lowered by ClampTop: 8 of 10 items in 4 rows becomes 6.
            if (!Valid(*state, static_cast<LONG_PTR>(wParam)) && !(wParam == 0))
                return LB_ERR;
            state->top = static_cast<int>(wParam);
            ClampTop(window, *state);
            Redraw(window);
            return LB_OKAY;
        case LB_GETITEMHEIGHT:
            return state->itemHeight;
        case LB_SETITEMHEIGHT:
            // Refusing 0 keeps the row height usable as a divisor.
            if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255)
                return LB_ERR;
            state->itemHeight = LOWORD(lParam);
            // From now on MeasureItems leaves the height alone, so a later WM_SETFONT does not
            // change it.
            state->itemHeightSet = true;
            Redraw(window);
            return LB_OKAY;
        case LB_GETITEMRECT: {
            if (lParam == 0 || (!Valid(*state, static_cast<LONG_PTR>(wParam)) && wParam != 0))
                return LB_ERR;
            RECT client{};
            GetClientRect(window, &client);
            // Relative to the first item shown and not cut to the client area: with `top` at 3 and
            // rows of 16, item 1 starts at -32.
            const LONG top = (static_cast<LONG>(wParam) - state->top) * state->itemHeight;
            *reinterpret_cast<RECT*>(lParam) =
                RECT{client.left, top, client.right, top + state->itemHeight};
            return 1;
        }
        case LB_GETCARETINDEX:
            return state->caret < 0 ? LB_ERR : state->caret;
        case LB_SETCARETINDEX:
            if (!Valid(*state, static_cast<LONG_PTR>(wParam)))
                return LB_ERR;
            // Moves the caret without touching the selection or the anchor.
            state->caret = static_cast<int>(wParam);
            ShowItem(window, *state, state->caret);
            Redraw(window);
            return LB_OKAY;
        case LB_GETANCHORINDEX:
            return state->anchor < 0 ? LB_ERR : state->anchor;
        case LB_SETANCHORINDEX:
            if (!Valid(*state, static_cast<LONG_PTR>(wParam)))
                return LB_ERR;
            // Sets where the next Shift range begins; nothing drawn depends on it, so no redraw
            // follows.
            state->anchor = static_cast<int>(wParam);
            return LB_OKAY;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace tovex::platform::user::listing

namespace tovex::platform::user {

// Returns -1 for a point outside the client area or below the last item. With `top` at 5 and rows
// of 16, a y of 40 falls in the third row and gives item 7.
int ListItemAt(HWND window, const ListBoxState& state, POINT point) {
    RECT client{};
    GetClientRect(window, &client);
    if (PtInRect(&client, point) == FALSE)
        return -1;
    const int index = state.top + static_cast<int>((point.y - client.top) / state.itemHeight);
    return index < static_cast<int>(state.items.size()) ? index : -1;
}

LRESULT ListBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return listing::Handle(window, message, wParam, lParam);
}

// Has the calling convention that a window class needs and hands everything on unchanged.
LRESULT CALLBACK ListBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ListBoxMessage(window, message, wParam, lParam);
}

}  // namespace tovex::platform::user
