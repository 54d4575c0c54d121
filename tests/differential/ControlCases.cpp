// Control cases (values, not pictures): SetScrollInfo's clamping of a window's bar, trackbar
// tick counts and clamped positions, the up-down control's range packing and clamped
// positions, the tab control's TCM_ADJUSTRECT round trip (as yes or no, since the fonts
// differ), the list view's item-change notifications for LVM_SETITEMSTATE in a list of one
// selection, and a press on the scroll bar control's arrows with one disabled by
// EnableScrollBar.
#include <commctrl.h>

#include "Win32Cases.h"

namespace {

// Runs small scenarios on real Win32 controls and returns what they answered as text, without
// judging it here. A scenario makes its windows with Parent and Child, sends messages, collects
// the replies, destroys the parent and packs names and values with Answer. What a control tells
// its parent goes through ParentProcedure into the shared string notes, which a scenario has to
// clear before a step and copy after it. ControlCases pairs the scenarios with their names for the
// caller.
constexpr const char* kParentClass = "TovexControlCasesParent";
std::string notes;  // what the parent heard, for the list view and scroll bar cases

// SendMessage to a window of the same thread returns after the procedure has run, so notes is
// complete as soon as the call that caused the notification is back.
LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HSCROLL) {
        if (!notes.empty())
            notes += ',';
        // The low word is the scroll code, so a step to the left followed by the end of scrolling
        // is noted as "0,8".
        notes += std::to_string(LOWORD(wParam));
        return 0;
    }
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The header is checked first because other notifications carry other structures; reading
        // those as NMLISTVIEW would give meaningless fields.
        if (header->code == LVN_ITEMCHANGING || header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if (!notes.empty())
                notes += ',';
            // Selecting and focusing item 0 from a blank state reads "changing0:3/0": the item,
            // the new state bits (focused 1 plus selected 2) and the old ones.
            notes += header->code == LVN_ITEMCHANGING ? "changing" : "changed";
            notes += std::to_string(change->iItem) + ':' + std::to_string(change->uNewState) + '/' +
                     std::to_string(change->uOldState);
        }
        // For LVN_ITEMCHANGING the 0 permits the change; a nonzero answer would veto it, and no
        // "changed" would follow.
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND Parent(DWORD style = 0) {
    WNDCLASSA existing;
    // The class outlives the windows made from it, so it is registered on the first call and found
    // on later ones. Registering the same name again would fail.
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kParentClass, &existing)) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ParentProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kParentClass;
        RegisterClassA(&windowClass);
    }
    return CreateWindowExA(0, kParentClass, "", WS_OVERLAPPEDWINDOW | style, 0, 0, 300, 200,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

HWND Child(HWND parent, const char* className, DWORD style, int width, int height) {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    // For a child window the menu parameter holds the control's identifier, here 5. The caller
    // does not destroy the child itself, as it goes together with its parent.
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height,
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(5)),
                           GetModuleHandleA(nullptr), nullptr);
}

std::string ScrollClamp() {
    HWND window = Parent(WS_VSCROLL);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 100;
    info.nPage = 10;
    info.nPos = 95;
    // SetScrollInfo returns the position after clamping. The highest one is nMax - (nPage - 1),
    // here 100 - 9 = 91, so 95 becomes 91.
    const int paged = SetScrollInfo(window, SB_VERT, &info, FALSE);
    // A page of 0 takes nothing off the end, so 150 is cut to 100.
    info.nPage = 0;
    info.nPos = 150;
    const int unpaged = SetScrollInfo(window, SB_VERT, &info, FALSE);
    // The page cannot exceed the range's 101 units, and with a page that wide 0 is the one
    // position left. Both are read back because the call returns just the position.
    info.nPage = 500;
    info.nPos = 50;
    SetScrollInfo(window, SB_VERT, &info, FALSE);
    SCROLLINFO read{};
    read.cbSize = sizeof read;
    read.fMask = SIF_ALL;
    GetScrollInfo(window, SB_VERT, &read);
    // Copied now, since the second GetScrollInfo overwrites the same structure.
    const UINT widePage = read.nPage;
    const int widePosition = read.nPos;
    // With SIF_RANGE alone, the page and position still standing in info are ignored.
    info.fMask = SIF_RANGE;
    info.nMin = 50;
    info.nMax = 10;  // reversed
    SetScrollInfo(window, SB_VERT, &info, FALSE);
    GetScrollInfo(window, SB_VERT, &read);
    DestroyWindow(window);
    return Answer("paged", paged, "unpaged", unpaged, "wide_page", widePage, "wide_position",
                  widePosition, "after_reversed",
                  std::to_string(read.nMin) + ".." + std::to_string(read.nMax));
}

std::string TrackbarTicks() {
    HWND parent = Parent();
    HWND bar = Child(parent, TRACKBAR_CLASSA, TBS_AUTOTICKS, 200, 30);
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 255));
    // The frequency has an effect because the bar was made with TBS_AUTOTICKS. The count takes in
    // both end ticks: 255 / 16 + 2 = 17.
    SendMessageA(bar, TBM_SETTICFREQ, 16, 0);
    const LRESULT ticks = SendMessageA(bar, TBM_GETNUMTICS, 0, 0);
    const LRESULT first = SendMessageA(bar, TBM_GETTIC, 0, 0);
    // 300 lies above the maximum of 255, so the reply tells whether such a tick is refused.
    const LRESULT setTic = SendMessageA(bar, TBM_SETTIC, 0, 300);
    SendMessageA(bar, TBM_CLEARTICS, TRUE, 0);
    const LRESULT cleared = SendMessageA(bar, TBM_GETNUMTICS, 0, 0);
    // 300 and then -5 lie beyond either end of 0..255; reading the position back shows them
    // clamped to 255 and 0.
    SendMessageA(bar, TBM_SETPOS, TRUE, 300);
    const LRESULT high = SendMessageA(bar, TBM_GETPOS, 0, 0);
    SendMessageA(bar, TBM_SETPOS, TRUE, -5);
    const LRESULT low = SendMessageA(bar, TBM_GETPOS, 0, 0);
    DestroyWindow(parent);
    return Answer("ticks", ticks, "first", first, "set_outside", setTic, "cleared", cleared, "high",
                  high, "low", low);
}

std::string UpDownRange() {
    HWND parent = Parent();
    HWND updown = Child(parent, UPDOWN_CLASSA, 0, 16, 24);
    // Asked before a range is set. The reply packs the upper limit into the low word and the lower
    // limit into the high word, so a control starting with lower 100 and upper 0 gives 100 * 65536
    // = 6553600.
    const LRESULT defaults = SendMessageA(updown, UDM_GETRANGE, 0, 0);
    SendMessageA(updown, UDM_SETRANGE, 0, MAKELPARAM(10, 2));  // upper 10, lower 2
    int lower = 0;
    int upper = 0;
    // This message hands the limits out separately through pointers, the lower one first, which
    // shows whether the packed 10 and 2 were taken the right way round.
    SendMessageA(updown, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                 reinterpret_cast<LPARAM>(&upper));
    // The reply is the position held before. The new 50 is above the upper limit of 10, so the
    // next read should give 10.
    const LRESULT old = SendMessageA(updown, UDM_SETPOS32, 0, 50);
    BOOL failed = FALSE;
    const LRESULT clamped =
        SendMessageA(updown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
    DestroyWindow(parent);
    return Answer("defaults", static_cast<unsigned long>(defaults), "lower", lower, "upper", upper,
                  "old", old, "clamped", clamped);
}

std::string TabAdjustRoundTrip() {
    HWND parent = Parent();
    HWND tabs = Child(parent, WC_TABCONTROLA, 0, 260, 160);
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>("General");
    const LRESULT first = SendMessageA(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    item.pszText = const_cast<char*>("Scan");
    // Index 5 is past the end of a control with one tab; the returned index shows where the tab
    // really went.
    const LRESULT second = SendMessageA(tabs, TCM_INSERTITEMA, 5, reinterpret_cast<LPARAM>(&item));
    RECT rect{0, 0, 260, 160};
    // FALSE turns the window rectangle into the display area left for a page, and TRUE below
    // undoes it. The second call works on the first one's result, so inside has to be worked out
    // in between.
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
    const bool inside = rect.left > 0 && rect.top > 0 && rect.right < 260 && rect.bottom < 160;
    SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    const bool back = rect.left == 0 && rect.top == 0 && rect.right == 260 && rect.bottom == 160;
    const LRESULT current = SendMessageA(tabs, TCM_GETCURSEL, 0, 0);
    // There are two tabs, so index 7 names none and the reply shows how the failure is reported.
    const LRESULT beyond = SendMessageA(tabs, TCM_GETITEMA, 7, reinterpret_cast<LPARAM>(&item));
    DestroyWindow(parent);
    return Answer("first", first, "second", second, "inside", inside ? "yes" : "no", "back",
                  back ? "yes" : "no", "current", current, "beyond", beyond);
}

std::string ListViewStateChanges() {
    HWND parent = Parent();
    HWND list = Child(parent, WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL, 200, 100);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = 150;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    for (int index = 0; index < 3; ++index) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = const_cast<char*>("Row");
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Inserting the rows may have caused notifications; what follows should hold those of the
    // state change alone.
    notes.clear();
    LVITEMA state{};
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    const std::string first = notes;
    notes.clear();
    state.state = LVIS_SELECTED;
    // The mask limits the change to the selected bit, so this call does not ask for the focus to
    // move from item 0 to item 2. With LVS_SINGLESEL, selecting item 2 also takes the selection
    // from item 0, and the notes show in which order.
    state.stateMask = LVIS_SELECTED;
    SendMessageA(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    const std::string second = notes;
    // Starting from -1 searches from the first item on, item 0 included.
    const LRESULT selected =
        SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    const LRESULT count = SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0);
    const LRESULT mark = SendMessageA(list, LVM_GETSELECTIONMARK, 0, 0);
    notes.clear();
    DestroyWindow(parent);
    return Answer("first", first, "second", second, "selected", selected, "count", count, "mark",
                  mark);
}

// A press on each arrow of a horizontal bar whose right arrow EnableScrollBar disabled: the
// release is posted before the press, so that a press that is taken ends at once. The codes the
// parent heard for each.
std::string DisabledArrow() {
    HWND parent = Parent();
    ShowWindow(parent, SW_SHOW);  // Wine's bars take no press in a hidden window
    HWND bar = Child(parent, "ScrollBar", SBS_HORZ, 200, 17);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMax = 100;
    info.nPage = 10;
    // The middle of the range, so that neither arrow is idle merely because the bar is already at
    // its end.
    info.nPos = 50;
    SetScrollInfo(bar, SB_CTL, &info, FALSE);
    const BOOL disabled = EnableScrollBar(bar, SB_CTL, ESB_DISABLE_RIGHT);
    auto press = [bar](int x) {
        notes.clear();
        PostMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(x, 8));
        SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 8));
        MSG message;
        // A press that is not taken leaves the posted release in the queue. It has to be drained
        // here, or it would still be there for the next press.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        // A capture left behind would steer later mouse input to this bar, so each press ends
        // without one.
        if (GetCapture() == bar)
            ReleaseCapture();
        return notes.empty() ? std::string("none") : notes;
    };
    // The bar is 200 wide and 17 high: x 5 falls on the left arrow, x 195 on the right one, and y
    // 8 is halfway down.
    const std::string left = press(5);
    const std::string right = press(195);
    notes.clear();
    DestroyWindow(parent);
    return Answer("disabled", disabled, "left", left, "right", right);
}

}  // namespace

// The scenarios have internal linkage, so this table is the one way to them from outside; a new
// one needs its row here to be run.
std::vector<Win32Case> ControlCases() {
    return {
        {"controls.scroll_clamp", ScrollClamp},
        {"controls.trackbar_ticks", TrackbarTicks},
        {"controls.updown_range", UpDownRange},
        {"controls.tab_adjust_round_trip", TabAdjustRoundTrip},
        {"controls.listview_state_changes", ListViewStateChanges},
        {"controls.disabled_arrow", DisabledArrow},
    };
}
