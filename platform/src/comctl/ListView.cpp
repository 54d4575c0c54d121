// The list view ("SysListView32") in its report view: rows of texts in columns, the state
// image (LVSIL_STATE, chosen by the item's INDEXTOSTATEIMAGEMASK bits) and the small image
// (LVSIL_SMALL) at the row's left, selection and focus as item states, changed only after
// LVN_ITEMCHANGING (a non-zero answer refuses) and told with LVN_ITEMCHANGED, whether the
// mouse, a key or a message changed them. LVS_OWNERDRAWFIXED rows are drawn by the notify
// window (WM_MEASUREITEM once, WM_DRAWITEM with ODT_LISTVIEW per row). The column header is
// drawn as a band of captions, not as a window of its own; the icon, small-icon and list
// views, sorting, label editing and texts given back by call-back are not made.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "comctl/CommonControls.h"
#include "controls/ControlState.h"
#include "controls/SystemClasses.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace listview {
namespace {

constexpr LONG kLabelPadding = 2;   // text inside its cell
// Also used across: half of it, plus the label padding, goes on either side of a caption.
// SetColumnWidth adds the same sum when it fits a column to its caption, so the two must change
// together.
constexpr LONG kHeaderPadding = 8;  // added to the font's height for the header band
constexpr LONG kRowPadding = 1;     // added to the tallest of text and images
// The states a user's choice works on. InsertItem holds them back from a new row and gives them
// afterwards through ChangeItem, so that the notifications and the single-selection rule apply.
constexpr UINT kSelectionStates = LVIS_SELECTED | LVIS_FOCUSED;
// The text pointer that asks for the text by call-back (not made here: read as empty).
const auto kTextCallback = reinterpret_cast<LPSTR>(static_cast<LONG_PTR>(-1));

// Column i of the list goes with texts[i] of a row. The width is kept at zero or more by the
// messages that set it, since the row and header cells are laid out by adding widths from the
// left.
struct Column {
    std::string text;
    int width = 0;
    int format = LVCFMT_LEFT;
};

// A row may hold fewer texts than there are columns; a missing one reads and paints as empty.
// texts itself keeps at least one entry: it starts with one, writes only lengthen it, and
// LVM_DELETECOLUMN spares the last. ChangeItem relies on this when it reads texts[0] unchecked.
struct Row {
    std::vector<std::string> texts{std::string()};  // by column; [0] is the item's own
    // LVIS_ bits: selection and focus in the low bits, the one-based state image index in the bits
    // of LVIS_STATEIMAGEMASK.
    UINT state = 0;
    int image = 0;
    int indent = 0;
    LPARAM data = 0;
};

// All that one window remembers between messages. Handle creates it at WM_NCCREATE and holds it
// while a message runs, so helpers may still read it after a notification has destroyed the
// window. References to single rows have no such protection: a notification handler can insert or
// delete rows, so indices are checked again and rows fetched again after one.
struct ListViewState {
    static constexpr char kKind = 0;
    std::vector<Column> columns;
    std::vector<Row> rows;
    // Stored and handed back by message; the report view neither measures nor draws it. Like the
    // other two, it is destroyed with the window unless LVS_SHAREIMAGELISTS is set.
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    DWORD extended = 0;
    // Kept between 0 and the row count less a page, by ScrollTo and again by DeleteRow when the
    // list gets shorter.
    int top = 0;         // the first row shown
    // Follows its row: InsertItem and DeleteRow shift it when a row before it comes or goes, and
    // it falls back to -1 when its own row is deleted.
    int mark = -1;       // the selection mark: where a Shift range starts
    LONG rowHeight = 0;  // 0: to be measured
    // Set once the notify window has been asked for the height. From then on a new font or image
    // list leaves rowHeight as it is, because the question is not asked a second time.
    bool measuredByOwner = false;
    COLORREF background = CLR_DEFAULT;  // CLR_DEFAULT: the window colour
    COLORREF textColour = CLR_DEFAULT;
    COLORREF textBackground = CLR_DEFAULT;
    bool focused = false;
    bool pressed = false;
    // The row found at button down, or -1 for none. NM_CLICK reports this one at button up, even
    // if the mouse has moved to another row since.
    int pressedRow = -1;
    bool updatingBar = false;
};

DWORD StyleOf(HWND view) {
    return static_cast<DWORD>(GetWindowLongA(view, GWL_STYLE));
}

int Count(const ListViewState& state) {
    return static_cast<int>(state.rows.size());
}

bool Valid(const ListViewState& state, LONG_PTR row) {
    return row >= 0 && row < Count(state);
}

// A missing list counts as 0 by 0, so its place in a row becomes an empty rectangle and the parts
// to its right move left without a special case.
SIZE ImageSize(HIMAGELIST list) {
    int width = 0;
    int height = 0;
    if (list == nullptr || !ImageList_GetIconSize(list, &width, &height))
        return SIZE{0, 0};
    return SIZE{width, height};
}

// Measures with the control's own font, which has to be selected into the window's DC first;
// without one the DC's default font is measured. The former font goes back before the DC is
// released. The result is at least 1, which keeps row heights above zero.
LONG FontHeight(HWND view) {
    HDC dc = GetDC(view);
    auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(view, kControlFontSlot));
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    if (old != nullptr)
        SelectObject(dc, old);
    ReleaseDC(view, dc);
    return std::max<LONG>(1, metrics.tmHeight);
}

LONG TextWidth(HWND view, const std::string& text) {
    HDC dc = GetDC(view);
    auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(view, kControlFontSlot));
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    SIZE extent{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (old != nullptr)
        SelectObject(dc, old);
    ReleaseDC(view, dc);
    return extent.cx;
}

// The height of a row: the tallest of the text and the two images, plus a pixel; an owner-drawn
// list asks its notify window once with WM_MEASUREITEM, offering that height.
LONG RowHeight(HWND view, ListViewState& state) {
    // The height is worked out on demand and kept until something sets it to 0. It is above zero
    // in every case, and RowsPerPage and HitTest divide by it.
    if (state.rowHeight > 0)
        return state.rowHeight;
    // With a font 16 high, small images of 16 and state images of 18, the height is 18 + 1 = 19.
    LONG height = std::max({FontHeight(view), ImageSize(state.smallImages).cy,
                            ImageSize(state.stateImages).cy}) +
                  kRowPadding;
    // Stored, with the flag below, before the notify window is asked: its WM_MEASUREITEM handler
    // may send messages to this list that need a row height, and they then get this provisional
    // value instead of asking again.
    state.rowHeight = height;
    if ((StyleOf(view) & LVS_OWNERDRAWFIXED) != 0 && !state.measuredByOwner) {
        state.measuredByOwner = true;
        MEASUREITEMSTRUCT measure{};
        measure.CtlType = ODT_LISTVIEW;
        measure.CtlID = static_cast<UINT>(GetDlgCtrlID(view));
        measure.itemHeight = static_cast<UINT>(height);
        SendMessageA(NotifyWindowOf(view), WM_MEASUREITEM, measure.CtlID,
                     reinterpret_cast<LPARAM>(&measure));
        // An answer of 0, or of 0x8000 and above, is ignored and the offered height stays.
        if (measure.itemHeight > 0 && measure.itemHeight < 0x8000)
            state.rowHeight = static_cast<LONG>(measure.itemHeight);
    }
    return state.rowHeight;
}

LONG HeaderHeight(HWND view) {
    return (StyleOf(view) & LVS_NOCOLUMNHEADER) != 0 ? 0 : FontHeight(view) + kHeaderPadding;
}

LONG RowsWidth(const ListViewState& state) {
    LONG width = 0;
    for (const Column& column : state.columns)
        width += column.width;
    return width;
}

// Whole rows that fit below the header: a client height of 200 with a header of 24 and rows of 16
// gives 176 / 16 = 11. The result is 0 when not even one fits or the header is taller than the
// client area, so callers that step or divide the list by pages raise it to 1.
int RowsPerPage(HWND view, ListViewState& state) {
    RECT client{};
    GetClientRect(view, &client);
    const LONG height = client.bottom - HeaderHeight(view);
    return std::max(0, static_cast<int>(height / RowHeight(view, state)));
}

// The parts of a row, in client coordinates.
struct RowParts {
    RECT bounds{};     // the whole row, as wide as the columns together
    RECT stateIcon{};  // the state image's place (empty without a state list)
    RECT icon{};       // the small image's place (empty without a small list)
    RECT label{};      // the rest of the first column
};

// The single source of row geometry for painting, hit testing, invalidation and LVM_GETITEMRECT,
// so they agree on where things are. The row need not be in view: one above state.top gets a top
// that lies above the first shown row.
RowParts PartsOf(HWND view, ListViewState& state, int row) {
    const LONG height = RowHeight(view, state);
    // With a header of 24, rows of 17 and top at 5, row 7 starts at 24 + 2 * 17 = 58.
    const LONG top = HeaderHeight(view) + static_cast<LONG>(row - state.top) * height;
    const LONG firstWidth = state.columns.empty() ? 0 : state.columns.front().width;
    RowParts parts;
    parts.bounds = RECT{0, top, RowsWidth(state), top + height};
    const LONG stateWidth = ImageSize(state.stateImages).cx;
    const LONG iconWidth = ImageSize(state.smallImages).cx;
    parts.stateIcon = RECT{0, top, stateWidth, top + height};
    parts.icon = RECT{stateWidth, top, stateWidth + iconWidth, top + height};
    // With both images 16 wide and a first column of 100, the label runs from 32 to 100. If the
    // column is narrower than the images, say 20, the label becomes the empty span 32 to 32
    // instead of one with its right before its left.
    parts.label = RECT{parts.icon.right, top, std::max(parts.icon.right, firstWidth), top + height};
    return parts;
}

// LVM_HITTEST: the row and the part of it under a client point.
int HitTest(HWND view, ListViewState& state, POINT at, UINT& flags) {
    RECT client{};
    GetClientRect(view, &client);
    flags = 0;
    // Outside the client area the flags may combine, such as above and to the left, and no row is
    // looked for.
    if (at.y < 0)
        flags |= LVHT_ABOVE;
    if (at.y >= client.bottom)
        flags |= LVHT_BELOW;
    if (at.x < 0)
        flags |= LVHT_TOLEFT;
    if (at.x >= client.right)
        flags |= LVHT_TORIGHT;
    if (flags != 0)
        return -1;
    // The answer for the header band, for the space below the last row and for points in a row
    // that belong to no part of it.
    flags = LVHT_NOWHERE;
    const LONG header = HeaderHeight(view);
    if (at.y < header)
        return -1;
    // The reverse of PartsOf: at y 60 with a header of 24, rows of 17 and top at 5, 36 / 17 = 2,
    // so row 7. Below the last row this gives an index past the end, which the next check turns
    // away.
    const int row = state.top + static_cast<int>((at.y - header) / RowHeight(view, state));
    if (!Valid(state, row))
        return -1;
    const RowParts parts = PartsOf(view, state, row);
    // The places of missing image lists are empty and contain no point, so they fall through.
    // Without LVS_EX_FULLROWSELECT a point over the second or a later column matches nothing here
    // and counts as no row, although the row is drawn there.
    if (PtInRect(&parts.stateIcon, at))
        flags = LVHT_ONITEMSTATEICON;
    else if (PtInRect(&parts.icon, at))
        flags = LVHT_ONITEMICON;
    else if (PtInRect(&parts.label, at))
        flags = LVHT_ONITEMLABEL;
    else if ((state.extended & LVS_EX_FULLROWSELECT) != 0 && PtInRect(&parts.bounds, at))
        flags = LVHT_ONITEMLABEL;
    return flags == LVHT_NOWHERE ? -1 : row;
}

// The range is inclusive, so 20 rows are 0 to 19; with a page of 11 the furthest thumb position is
// 19 - 11 + 1 = 9, the same limit ScrollTo works out. Call it after a change to the row count, the
// page size or top.
void UpdateScrollBar(HWND view, ListViewState& state) {
    if ((StyleOf(view) & LVS_NOSCROLL) != 0 || state.updatingBar)
        return;
    state.updatingBar = true;  // the bar's frame change sends WM_SIZE back here
    SCROLLINFO info{sizeof info,
                    SIF_RANGE | SIF_PAGE | SIF_POS,
                    0,
                    std::max(0, Count(state) - 1),
                    static_cast<UINT>(RowsPerPage(view, state)),
                    state.top,
                    0};
    SetScrollInfo(view, SB_VERT, &info, TRUE);
    state.updatingBar = false;
}

// Takes any wish, even a negative one or one past the end, and brings it into range: 20 rows with
// 11 to a page allow 0 to 9. When top stays the same nothing is updated, so a caller that changed
// the row count or the window's size must refresh the scroll bar itself.
void ScrollTo(HWND view, ListViewState& state, int top) {
    const int highest = std::max(0, Count(state) - std::max(1, RowsPerPage(view, state)));
    top = std::clamp(top, 0, highest);
    if (top == state.top)
        return;
    state.top = top;
    UpdateScrollBar(view, state);
    InvalidateRect(view, nullptr, TRUE);
}

// Rows are whole here, a row is in view or not: LVM_ENSUREVISIBLE's "partly is enough" changes
// nothing.
bool EnsureVisible(HWND view, ListViewState& state, int row) {
    if (!Valid(state, row))
        return false;
    // Scrolls by the smallest distance that brings the row in. With 11 rows to a page and top at
    // 0, row 20 gives top 10, which shows rows 10 to 20 with the wanted one last.
    const int perPage = std::max(1, RowsPerPage(view, state));
    if (row < state.top)
        ScrollTo(view, state, row);
    else if (row >= state.top + perPage)
        ScrollTo(view, state, row - perPage + 1);
    return true;
}

// Repaints across the whole client width, not just the width of the columns, so the strip to the
// right of the last column is refreshed too.
void InvalidateRow(HWND view, ListViewState& state, int row) {
    RECT client{};
    GetClientRect(view, &client);
    RECT bounds = PartsOf(view, state, row).bounds;
    bounds.left = 0;
    bounds.right = client.right;
    InvalidateRect(view, &bounds, TRUE);
}

// Returns the notify window's answer. It matters for LVN_ITEMCHANGING, where non-zero refuses the
// change, and for LVN_DELETEALLITEMS, where non-zero silences the notification per row. The
// handler runs before this returns and may alter the list or destroy the window.
LRESULT NotifyRow(HWND view, UINT code, int row, UINT newState, UINT oldState, UINT changed,
                  LPARAM data) {
    NMLISTVIEW note{};
    note.iItem = row;
    note.uNewState = newState;
    note.uOldState = oldState;
    note.uChanged = changed;
    note.lParam = data;
    return SendNotify(view, code, &note.hdr);
}

bool ChangeItem(HWND view, ListViewState& state, int row, const LVITEMA& item);

// Takes these states from every row but `keep`, each change asked and told.
void ClearStates(HWND view, ListViewState& state, UINT states, int keep) {
    // The count is read anew for each step, because the handlers called by ChangeItem may add or
    // delete rows. A row whose change is refused keeps its state and the loop goes on. A keep of
    // -1 matches no row, so all are cleared.
    for (int other = 0; other < Count(state); ++other) {
        if (other == keep || (state.rows[static_cast<std::size_t>(other)].state & states) == 0)
            continue;
        LVITEMA clear{};
        clear.mask = LVIF_STATE;
        clear.stateMask = states;
        ChangeItem(view, state, other, clear);
        if (!IsWindow(view))
            return;
    }
}

// Changes a row's text, image, data or state as an LVITEMA of LVM_SETITEMA asks: nothing
// changes without a difference; LVN_ITEMCHANGING first (non-zero refuses), the selection of a
// LVS_SINGLESEL list and the focus taken from the other rows, then LVN_ITEMCHANGED.
bool ChangeItem(HWND view, ListViewState& state, int row, const LVITEMA& item) {
    if (!Valid(state, row))
        return false;
    // A copy, not a reference: the notification below can make the vector of rows move or lose
    // this row, and the old state and data are still needed afterwards.
    Row before = state.rows[static_cast<std::size_t>(row)];
    UINT changed = 0;
    std::string text;
    if ((item.mask & LVIF_TEXT) != 0) {
        text = item.pszText != nullptr && item.pszText != kTextCallback ? item.pszText : "";
        if (text != before.texts[0])
            changed |= LVIF_TEXT;
    }
    if ((item.mask & LVIF_IMAGE) != 0 && item.iImage != before.image)
        changed |= LVIF_IMAGE;
    if ((item.mask & LVIF_PARAM) != 0 && item.lParam != before.data)
        changed |= LVIF_PARAM;
    // Bits outside stateMask stay as they were. A focused and selected row, asked with state 0 and
    // a mask of LVIS_SELECTED, ends up focused and not selected.
    const UINT newState = (item.mask & LVIF_STATE) != 0
                              ? (before.state & ~item.stateMask) | (item.state & item.stateMask)
                              : before.state;
    if (newState != before.state)
        changed |= LVIF_STATE;
    if ((item.mask & LVIF_INDENT) != 0)
        state.rows[static_cast<std::size_t>(row)].indent = item.iIndent;
    // Asking for what is already there succeeds without any notification, which also lets
    // ClearStates and ChooseByUser set states freely without flooding the notify window.
    if (changed == 0)
        return true;
    // The states are reported only when they differ; a change of text, image or data alone tells 0
    // for both.
    const UINT told = (changed & LVIF_STATE) != 0 ? newState : 0;
    const UINT toldBefore = (changed & LVIF_STATE) != 0 ? before.state : 0;
    if (NotifyRow(view, LVN_ITEMCHANGING, row, told, toldBefore, changed, before.data) != 0)
        return false;
    // The handler may have destroyed the window or deleted rows, so the index has to be proved
    // again before use.
    if (!IsWindow(view) || !Valid(state, row))
        return false;
    // Only a state newly gained is taken from the others. ClearStates comes back into this method
    // for the other rows, but those calls take states away and gain none, so the recursion ends
    // there.
    const UINT gained = newState & ~before.state;
    if ((gained & LVIS_SELECTED) != 0 && (StyleOf(view) & LVS_SINGLESEL) != 0)
        ClearStates(view, state, LVIS_SELECTED, row);
    if ((gained & LVIS_FOCUSED) != 0 && IsWindow(view))
        ClearStates(view, state, LVIS_FOCUSED, row);
    if (!IsWindow(view) || !Valid(state, row))
        return false;
    // Fetched only now, after the last notification that precedes the write; a reference taken
    // earlier could point into storage the vector has given up.
    Row& target = state.rows[static_cast<std::size_t>(row)];
    if ((changed & LVIF_TEXT) != 0)
        target.texts[0] = text;
    if ((changed & LVIF_IMAGE) != 0)
        target.image = item.iImage;
    if ((changed & LVIF_PARAM) != 0)
        target.data = item.lParam;
    target.state = newState;
    // The first selection in a list without a mark sets the mark, so a later Shift choice has a
    // start even when the selection came by message.
    if ((gained & LVIS_SELECTED) != 0 && state.mark < 0)
        state.mark = row;
    InvalidateRow(view, state, row);
    NotifyRow(view, LVN_ITEMCHANGED, row, told, toldBefore, changed, target.data);
    return true;
}

// The short way to ChangeItem for states alone. Only bits in mask are touched, and true also means
// that the row had them already.
bool SetStates(HWND view, ListViewState& state, int row, UINT states, UINT mask) {
    LVITEMA item{};
    item.mask = LVIF_STATE;
    item.state = states;
    item.stateMask = mask;
    return ChangeItem(view, state, row, item);
}

// Searches after start, or before it with LVNI_ABOVE or LVNI_TOLEFT; start itself is left out. A
// start of -1 begins at row 0 going down and finds nothing going up. A row must have all the
// states asked for; with none asked, the neighbouring row matches.
int NextItem(const ListViewState& state, int start, UINT flags) {
    // These LVNI_ flags have the same values as their LVIS_ counterparts, which is why they can be
    // compared with a row's state directly.
    const UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    const int step = (flags & (LVNI_ABOVE | LVNI_TOLEFT)) != 0 ? -1 : 1;
    if (step < 0 && start < 0)
        return -1;
    for (int row = start < 0 ? 0 : start + step; Valid(state, row); row += step)
        if ((state.rows[static_cast<std::size_t>(row)].state & wanted) == wanted)
            return row;
    return -1;
}

// What a user's choice of a row does: with Ctrl (several allowed) the row's selection turns
// over; with Shift the rows from the mark to it are selected; else that row alone. The row
// gets the focus in each case.
void ChooseByUser(HWND view, ListViewState& state, int row, bool control, bool shift) {
    // The row must be valid or negative: it is used as an index below without a check. Both
    // callers ensure this, the mouse through HitTest and the keys by clamping. Each step can
    // notify, hence the repeated IsWindow checks.
    const bool several = (StyleOf(view) & LVS_SINGLESEL) == 0;
    // A choice of empty space drops the selection but leaves the focus and the mark where they
    // were.
    if (row < 0) {
        ClearStates(view, state, LVIS_SELECTED, -1);
        return;
    }
    // Tested before Shift, so Ctrl and Shift together act as Ctrl alone. The exclusive-or turns
    // the selection bit over while the focus bit is set either way; the other rows keep their
    // selection.
    if (several && control) {
        const UINT selected = state.rows[static_cast<std::size_t>(row)].state & LVIS_SELECTED;
        SetStates(view, state, row, (selected ^ LVIS_SELECTED) | LVIS_FOCUSED, kSelectionStates);
        state.mark = row;
        return;
    }
    // The mark stays put, so repeated Shift choices stretch or shrink the range from the same
    // start. With the mark at 5 and a choice of row 2, rows 2 to 5 are selected and the rest are
    // not; the focus then goes to row 2 on its own.
    if (several && shift && Valid(state, state.mark)) {
        const int from = std::min(state.mark, row);
        const int to = std::max(state.mark, row);
        for (int other = 0; other < Count(state) && IsWindow(view); ++other)
            SetStates(view, state, other, other >= from && other <= to ? LVIS_SELECTED : 0,
                      LVIS_SELECTED);
        if (IsWindow(view))
            SetStates(view, state, row, LVIS_FOCUSED, LVIS_FOCUSED);
        return;
    }
    // The chosen row is left out of the clearing, so a row that is already selected is not
    // reported as losing and regaining its selection.
    ClearStates(view, state, LVIS_SELECTED, row);
    if (!IsWindow(view) || !Valid(state, row))
        return;
    // The mark moves only if the notify window allowed the change.
    if (SetStates(view, state, row, kSelectionStates, kSelectionStates))
        state.mark = row;
}

void NotifyActivate(HWND view, UINT code, int row, POINT at) {
    NMITEMACTIVATE note{};
    note.iItem = row;
    note.ptAction = at;
    SendNotify(view, code, &note.hdr);
}

// The notify window hears of a key even when the list is empty; moving comes afterwards and starts
// from the focused row. Ctrl is not looked at here, so a key chooses a single row or, with Shift,
// a range.
void OnKey(HWND view, ListViewState& state, WPARAM key) {
    NMLVKEYDOWN note{};
    note.wVKey = static_cast<WORD>(key);
    SendNotify(view, LVN_KEYDOWN, &note.hdr);
    if (!IsWindow(view) || state.rows.empty())
        return;
    const int focus = NextItem(state, -1, LVNI_FOCUSED);
    const int last = Count(state) - 1;
    // One row less than a page, so a row of the old page stays in view: 11 rows shown move the
    // focus by 10.
    const int page = std::max(1, RowsPerPage(view, state) - 1);
    int target = focus;
    switch (key) {
        case VK_UP:
            target = focus < 0 ? 0 : focus - 1;
            break;
        case VK_DOWN:
            target = focus < 0 ? 0 : focus + 1;
            break;
        case VK_HOME:
            target = 0;
            break;
        case VK_END:
            target = last;
            break;
        case VK_PRIOR:
            target = focus - page;
            break;
        case VK_NEXT:
            target = focus + page;
            break;
        default:
            return;
    }
    // This makes the cases above free to overshoot. With no focus (-1), VK_PRIOR gives a negative
    // value and lands on row 0.
    target = std::clamp(target, 0, last);
    // At the end of the list, or on a row already focused and selected, there is nothing to change
    // and no scrolling either. A focused row that is not selected goes on, so the key selects it.
    if (target == focus &&
        (state.rows[static_cast<std::size_t>(target)].state & LVIS_SELECTED) != 0)
        return;
    // The high bit of GetKeyState means the key is down.
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    ChooseByUser(view, state, target, false, shift);
    if (IsWindow(view))
        EnsureVisible(view, state, target);
}

COLORREF Resolve(COLORREF colour, int system) {
    return colour == CLR_DEFAULT ? GetSysColor(system) : colour;
}

void PaintRow(HWND view, ListViewState& state, HDC dc, int row) {
    const Row& item = state.rows[static_cast<std::size_t>(row)];
    const RowParts parts = PartsOf(view, state, row);
    const DWORD style = StyleOf(view);
    // Without the focus the selection is hidden unless LVS_SHOWSELALWAYS is set; the row's state
    // itself is unchanged.
    const bool shownSelected =
        (item.state & LVIS_SELECTED) != 0 && (state.focused || (style & LVS_SHOWSELALWAYS) != 0);
    // The notify window draws the whole row, images and all cells included. It gets a DC with the
    // control's font and transparent text background already set by Paint. Nothing of the row is
    // read after the message, as its handler may alter the list.
    if ((style & LVS_OWNERDRAWFIXED) != 0) {
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_LISTVIEW;
        draw.CtlID = static_cast<UINT>(GetDlgCtrlID(view));
        draw.itemID = static_cast<UINT>(row);
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState = (shownSelected ? ODS_SELECTED : 0u) |
                         ((item.state & LVIS_FOCUSED) != 0 && state.focused ? ODS_FOCUS : 0u);
        draw.hwndItem = view;
        draw.hDC = dc;
        draw.rcItem = parts.bounds;
        draw.itemData = static_cast<ULONG_PTR>(item.data);
        SendMessageA(NotifyWindowOf(view), WM_DRAWITEM, draw.CtlID,
                     reinterpret_cast<LPARAM>(&draw));
        return;
    }
    // The state image index is stored one-based in these bits, with 0 for none:
    // INDEXTOSTATEIMAGEMASK(2) is 0x2000, shifted down it is 2, and image 1 of the list is drawn.
    const UINT stateImage = (item.state & LVIS_STATEIMAGEMASK) >> 12;
    if (state.stateImages != nullptr && stateImage > 0)
        ImageList_Draw(state.stateImages, static_cast<int>(stateImage) - 1, dc,
                       parts.stateIcon.left, parts.stateIcon.top, ILD_TRANSPARENT);
    if (state.smallImages != nullptr && item.image >= 0)
        ImageList_Draw(state.smallImages, item.image, dc, parts.icon.left, parts.icon.top,
                       ILD_TRANSPARENT);
    // Starts right of the images, so they keep the list's background; with LVS_EX_FULLROWSELECT it
    // runs on to the end of the last column.
    RECT highlight = parts.label;
    if ((state.extended & LVS_EX_FULLROWSELECT) != 0)
        highlight.right = parts.bounds.right;
    // Must come before the texts, which are drawn over it with a transparent background. The text
    // colour below follows the same choice of focused or unfocused.
    if (shownSelected) {
        const int face = state.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
        FillRect(dc, &highlight, GetSysColorBrush(face));
    }
    LONG left = 0;
    for (std::size_t column = 0; column < state.columns.size(); ++column) {
        RECT cell{left, parts.bounds.top, left + state.columns[column].width, parts.bounds.bottom};
        // Taken before the first cell is narrowed for the images, so later columns are not
        // displaced. With columns of 100 and 60 and 32 of images, the cells are 32 to 100 and 100
        // to 160.
        left = cell.right;
        if (column == 0)
            cell.left = parts.label.left;
        if (column >= item.texts.size())
            continue;
        const bool inHighlight = shownSelected && (column == 0 || highlight.right > cell.left);
        SetTextColor(dc, inHighlight
                             ? GetSysColor(state.focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT)
                             : Resolve(state.textColour, COLOR_WINDOWTEXT));
        InflateRect(&cell, -kLabelPadding, 0);
        UINT align = DT_LEFT;
        // The mask leaves only the alignment bits; other LVCFMT_ bits in the column's format would
        // spoil a plain comparison.
        if ((state.columns[column].format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
            align = DT_RIGHT;
        else if ((state.columns[column].format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
            align = DT_CENTER;
        // DT_VCENTER works only together with DT_SINGLELINE. DT_NOPREFIX draws an ampersand as it
        // is instead of underlining the next letter.
        DrawTextA(dc, item.texts[column].c_str(), static_cast<int>(item.texts[column].size()),
                  &cell, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if ((item.state & LVIS_FOCUSED) != 0 && state.focused)
        DrawFocusRect(dc, &highlight);
}

// Draws from back to front: background, header band, then the rows from state.top down. The font
// and background mode chosen here hold for PaintRow too, which does not set them itself.
void Paint(HWND view, ListViewState& state) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(view, &paint);
    if (dc == nullptr) {
        EndPaint(view, &paint);
        return;
    }
    RECT client{};
    GetClientRect(view, &client);
    // CLR_NONE leaves the surface as it is, so whatever lies beneath the list shows through.
    if (state.background != CLR_NONE) {
        HBRUSH brush = CreateSolidBrush(Resolve(state.background, COLOR_WINDOW));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
    }
    auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(view, kControlFontSlot));
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    const LONG header = HeaderHeight(view);
    if (header > 0) {
        LONG left = 0;
        for (const Column& column : state.columns) {
            RECT cell{left, 0, left + column.width, header};
            left = cell.right;
            FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
            RECT edge = cell;
            DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            // Takes 8 / 2 + 2 = 6 from either side, which is the 12 that SetColumnWidth adds to
            // the caption's width.
            InflateRect(&cell, -kHeaderPadding / 2 - kLabelPadding, 0);
            DrawTextA(dc, column.text.c_str(), static_cast<int>(column.text.size()), &cell,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        // Continues the band to the right edge when the columns end before it; if they reach or
        // pass the edge, the rectangle is empty and skipped.
        RECT rest{left, 0, client.right, header};
        if (rest.left < rest.right) {
            FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
        }
    }
    const int perPage = RowsPerPage(view, state) + 1;  // with a partly shown last row
    for (int row = state.top; row < state.top + perPage && Valid(state, row); ++row) {
        // An owner-drawn row sends WM_DRAWITEM, whose handler may destroy the window or delete
        // rows; so the window is checked after each row and the index before each.
        PaintRow(view, state, dc, row);
        if (!IsWindow(view))
            return;
    }
    if (oldFont != nullptr)
        SelectObject(dc, oldFont);
    EndPaint(view, &paint);
}

// Moves later texts along with their columns: an insertion at 1 turns the texts a, b, c into a,
// empty, b, c. A row with too few texts to reach that column needs nothing, since missing texts
// count as empty.
void InsertColumnText(ListViewState& state, std::size_t at) {
    for (Row& row : state.rows)
        if (at < row.texts.size())
            row.texts.insert(row.texts.begin() + static_cast<std::ptrdiff_t>(at), std::string());
}

// size counts the terminating zero: "abcdef" into a buffer of 4 becomes "abc", and a size of 1
// gives an empty string. The result is terminated whenever anything is written.
void CopyTextOut(const std::string& text, LPSTR to, int size) {
    if (to == nullptr || to == kTextCallback || size <= 0)
        return;
    const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
    text.copy(to, count);
    to[count] = '\0';
}

std::string TextIn(LPCSTR text) {
    return text != nullptr && text != kTextCallback ? std::string(text) : std::string();
}

// Two images of 16 and a widest text of 50 give 32 + 50 + 4 = 86 for the first column: its cell
// starts at 32 and loses 2 on either side, which leaves exactly the 50. The images count in the
// first column alone, as only its cell starts behind them.
int AutoWidth(HWND view, const ListViewState& state, std::size_t column) {
    LONG widest = 0;
    for (const Row& row : state.rows)
        if (column < row.texts.size())
            widest = std::max(widest, TextWidth(view, row.texts[column]));
    if (column == 0)
        widest += ImageSize(state.stateImages).cx + ImageSize(state.smallImages).cx;
    return static_cast<int>(widest + 2 * kLabelPadding);
}

LRESULT SetColumnWidth(HWND view, ListViewState& state, WPARAM index, int width) {
    if (index >= state.columns.size())
        return FALSE;
    Column& column = state.columns[index];
    if (width == LVSCW_AUTOSIZE) {
        column.width = AutoWidth(view, state, index);
    } else if (width == LVSCW_AUTOSIZE_USEHEADER) {
        const int header =
            static_cast<int>(TextWidth(view, column.text) + kHeaderPadding + 2 * kLabelPadding);
        int wanted = std::max(header, AutoWidth(view, state, index));
        if (index + 1 == state.columns.size()) {
            // The last column takes what the others leave of the client width.
            RECT client{};
            GetClientRect(view, &client);
            // The column's own present width is taken out of the sum first. With a client width of
            // 300 and 180 in the other columns it gets 120, or more if its caption or texts need
            // more.
            const LONG others = RowsWidth(state) - column.width;
            wanted = std::max(wanted, static_cast<int>(client.right - others));
        }
        column.width = wanted;
    } else {
        column.width = std::max(0, width);
    }
    InvalidateRect(view, nullptr, TRUE);
    return TRUE;
}

// Returns the index the row really got: position 1000 in a list of 3 rows appends at 3. The row is
// in place and the scroll bar updated before LVN_INSERTITEM, so the handler can already query it.
LRESULT InsertItem(HWND view, ListViewState& state, const LVITEMA* item) {
    if (item == nullptr || item->iItem < 0 || item->iSubItem != 0)
        return -1;
    const int at = std::min(item->iItem, Count(state));
    Row row;
    if ((item->mask & LVIF_TEXT) != 0)
        row.texts[0] = TextIn(item->pszText);
    if ((item->mask & LVIF_IMAGE) != 0)
        row.image = item->iImage;
    if ((item->mask & LVIF_PARAM) != 0)
        row.data = item->lParam;
    if ((item->mask & LVIF_INDENT) != 0)
        row.indent = item->iIndent;
    const UINT wanted = (item->mask & LVIF_STATE) != 0 ? item->state & item->stateMask : 0;
    // State image bits are stored at once; selection and focus wait for the SetStates below.
    // Stored here, they would count as no change later, and a single-selection list could end up
    // with two selected rows.
    row.state = wanted & ~kSelectionStates;
    state.rows.insert(state.rows.begin() + at, std::move(row));
    // The mark stays with its row: a mark of 2 becomes 3 when a row is put in at 2.
    if (state.mark >= at)
        ++state.mark;
    UpdateScrollBar(view, state);
    InvalidateRect(view, nullptr, TRUE);
    NotifyRow(view, LVN_INSERTITEM, at, 0, 0, 0, 0);
    // Selection and focus asked at insertion are given as any later change is.
    if ((wanted & kSelectionStates) != 0 && IsWindow(view) && Valid(state, at))
        SetStates(view, state, at, wanted & kSelectionStates, kSelectionStates);
    return at;
}

bool DeleteRow(HWND view, ListViewState& state, int row, bool tell) {
    if (!Valid(state, row))
        return false;
    // Told while the row still exists, so its handler can read the item and release what its data
    // refers to. The handler may itself delete rows, hence the second check.
    if (tell) {
        NotifyRow(view, LVN_DELETEITEM, row, 0, 0, 0,
                  state.rows[static_cast<std::size_t>(row)].data);
        if (!IsWindow(view) || !Valid(state, row))
            return false;
    }
    state.rows.erase(state.rows.begin() + row);
    if (state.mark == row)
        state.mark = -1;
    else if (state.mark > row)
        --state.mark;
    // A shorter list may leave top too far down: 20 rows at 11 to a page allow 9, 19 rows only 8.
    // ScrollTo would do nothing when top stays the same, yet the bar's range has changed in any
    // case, so both updates are made here directly.
    const int highest = std::max(0, Count(state) - std::max(1, RowsPerPage(view, state)));
    state.top = std::min(state.top, highest);
    UpdateScrollBar(view, state);
    InvalidateRect(view, nullptr, TRUE);
    return true;
}

// Asks once whether the notify window wants to hear of every row; a non-zero answer makes the
// deletions silent. Rows go from the end, so nothing has to be moved up. If a handler destroys the
// window or upsets a deletion, the loop ends.
void DeleteAll(HWND view, ListViewState& state) {
    if (state.rows.empty())
        return;
    const bool quiet = NotifyRow(view, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0) != 0;
    while (IsWindow(view) && !state.rows.empty())
        if (!DeleteRow(view, state, Count(state) - 1, !quiet))
            break;
    state.mark = -1;
    state.top = 0;
}

void OnVerticalScroll(HWND view, ListViewState& state, WPARAM wParam) {
    // At least 1, so the page commands still move in a window too low for one whole row. The
    // targets below may lie outside the list; ScrollTo clamps them.
    const int page = std::max(1, RowsPerPage(view, state));
    switch (LOWORD(wParam)) {
        case SB_LINEUP:
            ScrollTo(view, state, state.top - 1);
            break;
        case SB_LINEDOWN:
            ScrollTo(view, state, state.top + 1);
            break;
        case SB_PAGEUP:
            ScrollTo(view, state, state.top - page);
            break;
        case SB_PAGEDOWN:
            ScrollTo(view, state, state.top + page);
            break;
        case SB_TOP:
            ScrollTo(view, state, 0);
            break;
        case SB_BOTTOM:
            ScrollTo(view, state, Count(state));
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The position is asked for because the one packed into wParam has only 16 bits, too
            // few for long lists.
            SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(view, SB_VERT, &info);
            ScrollTo(view, state, info.nTrackPos);
            break;
        }
        default:
            break;
    }
}

// Turns each message into calls of the helpers above. Input goes through ChooseByUser and messages
// through SetStates or ChangeItem directly, but all state changes of existing rows end in
// ChangeItem, which keeps the notifications alike.
LRESULT Handle(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // The state must exist before the default handling, as later messages look for it.
        // Messages that arrive before this one, or after WM_NCDESTROY has detached the state, find
        // none and go to DefWindowProcA.
        AttachNewState<ListViewState>(view);
        RememberNotifyWindow(view, lParam);
        return DefWindowProcA(view, message, wParam, lParam);
    }
    auto held = StateOf<ListViewState>(view);  // held while the message is handled
    if (!held)
        return DefWindowProcA(view, message, wParam, lParam);
    ListViewState& state = *held;
    switch (message) {
        case WM_NCDESTROY:
            // The image lists go with the list unless it shares them, as on Windows.
            if ((StyleOf(view) & LVS_SHAREIMAGELISTS) == 0) {
                for (HIMAGELIST list : {state.normalImages, state.smallImages, state.stateImages})
                    if (list != nullptr)
                        ImageList_Destroy(list);
            }
            DetachControlState(view);
            return DefWindowProcA(view, message, wParam, lParam);
        case WM_PAINT:
            Paint(view, state);
            return 0;
        case WM_SIZE:
            // A taller window allows a smaller greatest top, so the present one is clamped again.
            // The bar needs its own update, since ScrollTo does nothing when top stays while the
            // page size has changed.
            ScrollTo(view, state, state.top);
            UpdateScrollBar(view, state);
            return 0;
        // Without this a dialog would take the arrow keys for moving between its controls, and
        // OnKey would not see them.
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Set before the notification and the repaint, because the highlight's colours and the
            // focus rectangle depend on it.
            state.focused = message == WM_SETFOCUS;
            InvalidateRect(view, nullptr, TRUE);
            SendNotify(view, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
            return 0;
        case WM_SETFONT: {
            const LRESULT result = ControlDefaultProcedure(view, message, wParam, lParam);
            // Goes back to "to be measured", so the next RowHeight call uses the new font; a
            // height given by the notify window is kept.
            if (!state.measuredByOwner)
                state.rowHeight = 0;
            UpdateScrollBar(view, state);
            return result;
        }
        case WM_LBUTTONDOWN: {
            if (GetFocus() != view)
                SetFocus(view);
            // Taking the focus sends NM_SETFOCUS from within SetFocus, and its handler may destroy
            // the window.
            if (!IsWindow(view))
                return 0;
            // The casts to SHORT keep the sign: a point left of or above the client area has
            // negative coordinates, which HitTest tells by LVHT_TOLEFT and LVHT_ABOVE.
            const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            UINT flags = 0;
            const int row = HitTest(view, state, at, flags);
            // Noted before ChooseByUser, whose notifications may run other code before it returns.
            state.pressed = true;
            state.pressedRow = row;
            ChooseByUser(view, state, row, (wParam & MK_CONTROL) != 0, (wParam & MK_SHIFT) != 0);
            return 0;
        }
        case WM_LBUTTONUP:
            // A release without a press noted by this window, such as one begun elsewhere, sends
            // no NM_CLICK.
            if (state.pressed) {
                state.pressed = false;
                const POINT at{static_cast<SHORT>(LOWORD(lParam)),
                               static_cast<SHORT>(HIWORD(lParam))};
                NotifyActivate(view, NM_CLICK, state.pressedRow, at);
            }
            return 0;
        // The second press of a double click comes as this message and does not set pressed, so
        // its release sends no further NM_CLICK.
        case WM_LBUTTONDBLCLK: {
            const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            UINT flags = 0;
            NotifyActivate(view, NM_DBLCLK, HitTest(view, state, at, flags), at);
            return 0;
        }
        case WM_KEYDOWN:
            OnKey(view, state, wParam);
            return 0;
        case WM_VSCROLL:
            OnVerticalScroll(view, state, wParam);
            return 0;
        case LVM_GETITEMCOUNT:
            return Count(state);
        case LVM_INSERTITEMA:
            return InsertItem(view, state, reinterpret_cast<const LVITEMA*>(lParam));
        case LVM_SETITEMA: {
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (item == nullptr || !Valid(state, item->iItem) || item->iSubItem < 0)
                return FALSE;
            // The item's own text, image, data and state go through ChangeItem with its
            // notifications. For the later columns only the text is taken, and it is stored
            // without asking or telling.
            if (item->iSubItem == 0)
                return ChangeItem(view, state, item->iItem, *item) ? TRUE : FALSE;
            if (static_cast<std::size_t>(item->iSubItem) >= state.columns.size())
                return FALSE;
            if ((item->mask & LVIF_TEXT) != 0) {
                auto& texts = state.rows[static_cast<std::size_t>(item->iItem)].texts;
                // Lengthens the row as needed, never shortens it: a row with one text that gets
                // one for column 2 ends with three, the middle one empty.
                texts.resize(std::max(texts.size(), static_cast<std::size_t>(item->iSubItem) + 1));
                texts[static_cast<std::size_t>(item->iSubItem)] = TextIn(item->pszText);
                InvalidateRow(view, state, item->iItem);
            }
            return TRUE;
        }
        case LVM_SETITEMTEXTA: {
            auto* item = reinterpret_cast<LVITEMA*>(lParam);
            if (item == nullptr)
                return FALSE;
            // A copy, so the caller's structure is untouched; with the mask cut down to the text,
            // nothing else in it is taken over.
            LVITEMA text = *item;
            text.mask = LVIF_TEXT;
            text.iItem = static_cast<int>(wParam);
            return Handle(view, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&text));
        }
        case LVM_GETITEMA: {
            auto* item = reinterpret_cast<LVITEMA*>(lParam);
            if (item == nullptr || !Valid(state, item->iItem) || item->iSubItem < 0 ||
                (item->iSubItem > 0 &&
                 static_cast<std::size_t>(item->iSubItem) >= state.columns.size()))
                return FALSE;
            const Row& row = state.rows[static_cast<std::size_t>(item->iItem)];
            const auto column = static_cast<std::size_t>(item->iSubItem);
            if ((item->mask & LVIF_TEXT) != 0)
                CopyTextOut(column < row.texts.size() ? row.texts[column] : std::string(),
                            item->pszText, item->cchTextMax);
            if ((item->mask & LVIF_IMAGE) != 0)
                item->iImage = row.image;
            if ((item->mask & LVIF_PARAM) != 0)
                item->lParam = row.data;
            if ((item->mask & LVIF_STATE) != 0)
                item->state = row.state & item->stateMask;
            if ((item->mask & LVIF_INDENT) != 0)
                item->iIndent = row.indent;
            return TRUE;
        }
        case LVM_GETITEMTEXTA: {
            auto* item = reinterpret_cast<LVITEMA*>(lParam);
            // An invalid row or a column without a text gives an empty string and a length of 0,
            // and a negative column is read as column 0. The length returned is that of the copy,
            // after any cut to fit the buffer.
            if (item == nullptr || item->pszText == nullptr || item->cchTextMax <= 0)
                return 0;
            const auto column = static_cast<std::size_t>(std::max(0, item->iSubItem));
            std::string text;
            if (Valid(state, static_cast<LONG_PTR>(wParam))) {
                const Row& row = state.rows[wParam];
                if (column < row.texts.size())
                    text = row.texts[column];
            }
            CopyTextOut(text, item->pszText, item->cchTextMax);
            return static_cast<LRESULT>(std::strlen(item->pszText));
        }
        case LVM_SETITEMSTATE: {
            const auto* item = reinterpret_cast<const LVITEMA*>(lParam);
            if (item == nullptr)
                return FALSE;
            const auto row = static_cast<int>(wParam);
            if (row == -1) {
                // Every row.
                bool all = true;
                for (int each = 0; each < Count(state) && IsWindow(view); ++each)
                    all = SetStates(view, state, each, item->state, item->stateMask) && all;
                return all ? TRUE : FALSE;
            }
            return SetStates(view, state, row, item->state, item->stateMask) ? TRUE : FALSE;
        }
        case LVM_GETITEMSTATE:
            if (!Valid(state, static_cast<LONG_PTR>(wParam)))
                return 0;
            return state.rows[wParam].state & static_cast<UINT>(lParam);
        case LVM_GETNEXTITEM:
            return NextItem(state, static_cast<int>(wParam), static_cast<UINT>(lParam));
        case LVM_GETSELECTEDCOUNT:
            return std::count_if(state.rows.begin(), state.rows.end(),
                                 [](const Row& row) { return (row.state & LVIS_SELECTED) != 0; });
        case LVM_DELETEITEM:
            return DeleteRow(view, state, static_cast<int>(wParam), true) ? TRUE : FALSE;
        case LVM_DELETEALLITEMS:
            DeleteAll(view, state);
            return TRUE;
        case LVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect == nullptr || !Valid(state, static_cast<LONG_PTR>(wParam)))
                return FALSE;
            const RowParts parts = PartsOf(view, state, static_cast<int>(wParam));
            // The caller passes the wanted part in rect->left, so it has to be read before the
            // rectangle is overwritten.
            switch (rect->left) {
                case LVIR_BOUNDS:
                    *rect = parts.bounds;
                    return TRUE;
                case LVIR_ICON:
                    *rect = parts.icon;
                    return TRUE;
                case LVIR_LABEL:
                    *rect = parts.label;
                    return TRUE;
                // Covers the small image and the label but not the state image, and reaches to the
                // last column with full-row selection.
                case LVIR_SELECTBOUNDS:
                    *rect = parts.label;
                    rect->left = parts.icon.left;
                    if ((state.extended & LVS_EX_FULLROWSELECT) != 0)
                        rect->right = parts.bounds.right;
                    return TRUE;
                default:
                    return FALSE;
            }
        }
        case LVM_HITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (info == nullptr)
                return -1;
            info->iItem = HitTest(view, state, info->pt, info->flags);
            info->iSubItem = 0;
            return info->iItem;
        }
        case LVM_ENSUREVISIBLE:
            return EnsureVisible(view, state, static_cast<int>(wParam)) ? TRUE : FALSE;
        case LVM_GETTOPINDEX:
            return state.top;
        case LVM_GETCOUNTPERPAGE:
            return RowsPerPage(view, state);
        case LVM_SETSELECTIONMARK: {
            const int old = state.mark;
            const auto mark = static_cast<int>(lParam);
            state.mark = Valid(state, mark) ? mark : -1;
            return old;
        }
        case LVM_GETSELECTIONMARK:
            return state.mark;
        case LVM_SETIMAGELIST: {
            HIMAGELIST* slot = wParam == LVSIL_NORMAL  ? &state.normalImages
                               : wParam == LVSIL_SMALL ? &state.smallImages
                               : wParam == LVSIL_STATE ? &state.stateImages
                                                       : nullptr;
            if (slot == nullptr)
                return 0;
            // The former list is handed back to the caller, not destroyed: the window destroys at
            // its end only the lists it still holds.
            HIMAGELIST old = *slot;
            *slot = reinterpret_cast<HIMAGELIST>(lParam);
            // The images take part in the row height, so it is measured again, except where the
            // notify window gave it. The page size may change with it, hence the scroll bar.
            if (!state.measuredByOwner)
                state.rowHeight = 0;
            UpdateScrollBar(view, state);
            InvalidateRect(view, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case LVM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(wParam == LVSIL_NORMAL  ? state.normalImages
                                             : wParam == LVSIL_SMALL ? state.smallImages
                                             : wParam == LVSIL_STATE ? state.stateImages
                                                                     : nullptr);
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            const DWORD old = state.extended;
            // A mask of 0 means all bits. With 0x21 set, a mask of 0x20 and a value of 0 leave
            // 0x01, while a mask of 0 and a value of 0 clear everything.
            const auto mask = wParam != 0 ? static_cast<DWORD>(wParam) : ~DWORD{0};
            state.extended = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
            InvalidateRect(view, nullptr, TRUE);
            return old;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return state.extended;
        case LVM_INSERTCOLUMNA: {
            const auto* column = reinterpret_cast<const LVCOLUMNA*>(lParam);
            if (column == nullptr || static_cast<LONG_PTR>(wParam) < 0)
                return -1;
            const std::size_t at = std::min<std::size_t>(wParam, state.columns.size());
            Column made;
            if ((column->mask & LVCF_TEXT) != 0)
                made.text = TextIn(column->pszText);
            if ((column->mask & LVCF_WIDTH) != 0)
                made.width = std::max(0, column->cx);
            if ((column->mask & LVCF_FMT) != 0)
                made.format = column->fmt;
            state.columns.insert(state.columns.begin() + static_cast<std::ptrdiff_t>(at),
                                 std::move(made));
            // texts[0] is the item's own text and stays with the first column, so an insertion at
            // 0 moves no texts. This also lets rows be added before the first column exists.
            if (at > 0)
                InsertColumnText(state, at);
            InvalidateRect(view, nullptr, TRUE);
            return static_cast<LRESULT>(at);
        }
        case LVM_SETCOLUMNA:
        case LVM_GETCOLUMNA: {
            auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
            if (column == nullptr || wParam >= state.columns.size())
                return FALSE;
            Column& kept = state.columns[wParam];
            if (message == LVM_GETCOLUMNA) {
                if ((column->mask & LVCF_TEXT) != 0)
                    CopyTextOut(kept.text, column->pszText, column->cchTextMax);
                if ((column->mask & LVCF_WIDTH) != 0)
                    column->cx = kept.width;
                if ((column->mask & LVCF_FMT) != 0)
                    column->fmt = kept.format;
                return TRUE;
            }
            if ((column->mask & LVCF_TEXT) != 0)
                kept.text = TextIn(column->pszText);
            if ((column->mask & LVCF_WIDTH) != 0)
                kept.width = std::max(0, column->cx);
            if ((column->mask & LVCF_FMT) != 0)
                kept.format = column->fmt;
            InvalidateRect(view, nullptr, TRUE);
            return TRUE;
        }
        case LVM_DELETECOLUMN:
            if (wParam >= state.columns.size())
                return FALSE;
            state.columns.erase(state.columns.begin() + static_cast<std::ptrdiff_t>(wParam));
            // A row's last remaining text is kept even when column 0 goes: the texts a, b become
            // b, but a alone stays a. This upholds the rule that texts is not empty.
            for (Row& row : state.rows)
                if (wParam < row.texts.size() && (wParam > 0 || row.texts.size() > 1))
                    row.texts.erase(row.texts.begin() + static_cast<std::ptrdiff_t>(wParam));
            InvalidateRect(view, nullptr, TRUE);
            return TRUE;
        case LVM_GETCOLUMNWIDTH:
            return wParam < state.columns.size() ? state.columns[wParam].width : 0;
        case LVM_SETCOLUMNWIDTH:
            // The width travels in the low 16 bits, and the cast brings back the negative LVSCW_
            // values that SetColumnWidth compares with.
            return SetColumnWidth(view, state, wParam, static_cast<SHORT>(LOWORD(lParam)));
        case LVM_SETBKCOLOR:
            state.background = static_cast<COLORREF>(lParam);
            InvalidateRect(view, nullptr, TRUE);
            return TRUE;
        case LVM_GETBKCOLOR:
            // Gives the system colour in place of CLR_DEFAULT, so the caller gets a colour it can
            // draw with unless CLR_NONE was set.
            return Resolve(state.background, COLOR_WINDOW);
        case LVM_SETTEXTCOLOR:
            state.textColour = static_cast<COLORREF>(lParam);
            InvalidateRect(view, nullptr, TRUE);
            return TRUE;
        case LVM_GETTEXTCOLOR:
            return Resolve(state.textColour, COLOR_WINDOWTEXT);
        case LVM_SETTEXTBKCOLOR:
            state.textBackground = static_cast<COLORREF>(lParam);
            InvalidateRect(view, nullptr, TRUE);
            return TRUE;
        case LVM_GETTEXTBKCOLOR:
            return state.textBackground;
        case LVM_REDRAWITEMS:
        case LVM_UPDATE:
            InvalidateRect(view, nullptr, TRUE);
            return TRUE;
        default:
            return ControlDefaultProcedure(view, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace listview

LRESULT CALLBACK ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return listview::Handle(window, message, wParam, lParam);
}

}  // namespace tovex::platform::user
