// The tab control ("SysTabControl32"): one row of tabs along the top, each as wide as its text
// and 6 pixels either side, as high as the font's tmHeight + 6, the first 2 pixels in; below
// them a raised frame round the display area, which lies 4 pixels inside the frame's sides
// and bottom and 4 pixels below the tabs (TCM_ADJUSTRECT both ways). The first tab inserted
// becomes the current one. A press on another tab (or Left/Right while the control has the
// focus) asks the notify window with TCN_SELCHANGING (non-zero refuses), then changes the
// current tab and sends TCN_SELCHANGE; messages change it without a word. The release sends
// NM_CLICK. Images, several rows, buttons and tabs at the bottom are not made.
#include <algorithm>
#include <string>
#include <vector>

#include "comctl/CommonControls.h"
#include "controls/ControlState.h"
#include "controls/SystemClasses.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace tabs {
namespace {

// Answers the window messages of a tab strip from one TabState per control. Handle looks that
// state up, changes its items or `current`, and invalidates the window, after which Paint draws
// from the same state. Tab rectangles are not stored: ItemRects measures them afresh for painting,
// hit tests and TCM_GETITEMRECT, so the three agree as long as text and font stay the same. A
// choice by mouse or key goes through ChooseByUser, which notifies, while the message cases write
// `current` directly.
constexpr LONG kFirstTab = 2;
constexpr LONG kTextPadding = 6;
constexpr LONG kTabPadding = 6;  // added to the font's height
constexpr LONG kDisplayMargin = 4;

// Paint reads just the text; `data`, `image` and `state` are held so that TCM_GETITEMA can hand
// them back.
struct TabItem {
    std::string text;
    LPARAM data = 0;
    int image = -1;
    DWORD state = 0;
};

// Order in `items` is the order on screen, and a tab's position in it is the index that messages
// use. Inserting or erasing shifts the later tabs, so `current` has to be moved along with them.
struct TabState {
    static constexpr char kKind = 0;
    std::vector<TabItem> items;
    // Index into `items`, or -1 when no tab is current, as after the current one is deleted.
    int current = -1;
    // Set by a button press in the control and cleared by the release, so a release whose press
    // began elsewhere sends no NM_CLICK.
    bool pressed = false;
};

// Runs `use` with a DC of the control holding its font.
template <class Use>
auto WithFontDC(HWND control, Use use) {
    // Text measured without the control's font would give widths and heights that differ from what
    // Paint draws. With no font stored, the DC's own font is used, and Paint does the same.
    HDC dc = GetDC(control);
    auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(control, kControlFontSlot));
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    auto result = use(dc);
    if (old != nullptr)
        SelectObject(dc, old);
    // The old font goes back first, so the control's font is no longer selected in a DC that has
    // been given up. `result` is computed before this point because `use` needs the live DC.
    ReleaseDC(control, dc);
    return result;
}

// Height of a tab before the current one is enlarged: a font with tmHeight 13 gives 13 + 6 = 19.
LONG TabHeight(HWND control) {
    return WithFontDC(control, [](HDC dc) {
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        return static_cast<LONG>(metrics.tmHeight) + kTabPadding;
    });
}

// Returns one rectangle per item, in the same order, so an index valid for `items` is valid here
// too. With a tab height of 19, a first text 30 pixels wide gives {2, 2, 44, 21}, and the second
// tab starts at x = 44 with no gap.
std::vector<RECT> ItemRects(HWND control, const TabState& state) {
    const LONG height = TabHeight(control);
    return WithFontDC(control, [&](HDC dc) {
        std::vector<RECT> rects;
        LONG x = kFirstTab;
        for (const TabItem& item : state.items) {
            SIZE extent{};
            GetTextExtentPoint32A(dc, item.text.c_str(), static_cast<int>(item.text.size()),
                                  &extent);
            const LONG width = extent.cx + 2 * kTextPadding;
            rects.push_back(RECT{x, kFirstTab, x + width, kFirstTab + height});
            x += width;
        }
        return rects;
    });
}

// TCM_ADJUSTRECT: the display area of a window rectangle, or (larger) the other way.
void Adjust(HWND control, bool larger, RECT& rect) {
    // With a tab height of 19 this is 2 + 19 + 4 = 25, so a window rectangle {0, 0, 200, 100}
    // becomes the display area {4, 25, 196, 96}. The two branches use the same four amounts with
    // opposite signs, so one undoes the other while the font is unchanged.
    const LONG top = kFirstTab + TabHeight(control) + kDisplayMargin;
    if (larger) {
        rect.left -= kDisplayMargin;
        rect.right += kDisplayMargin;
        rect.top -= top;
        rect.bottom += kDisplayMargin;
    } else {
        rect.left += kDisplayMargin;
        rect.right -= kDisplayMargin;
        rect.top += top;
        rect.bottom -= kDisplayMargin;
    }
}

// PtInRect leaves out the right and bottom edges, so a point on the border between two tabs
// belongs to the right-hand one: with tabs at 2-44 and from 44 on, x = 44 hits the second. Returns
// -1 beside or below the tabs.
int HitTest(HWND control, const TabState& state, POINT at) {
    const std::vector<RECT> rects = ItemRects(control, state);
    for (std::size_t index = 0; index < rects.size(); ++index)
        if (PtInRect(&rects[index], at))
            return static_cast<int>(index);
    return -1;
}

// A change of the current tab the user asked for: refused by a non-zero TCN_SELCHANGING.
void ChooseByUser(HWND control, TabState& state, int index) {
    // Callers may pass any index: -1 from a missed hit test, or one step past either end from the
    // arrow keys. Choosing the tab that is already current sends no notification.
    if (index < 0 || index >= static_cast<int>(state.items.size()) || index == state.current)
        return;
    // The notification runs the owner's code, which may destroy this control, hence the window
    // test before going on.
    if (SendNotify(control, TCN_SELCHANGING) != 0 || !IsWindow(control))
        return;
    // Set before TCN_SELCHANGE goes out, so an owner that answers it with TCM_GETCURSEL reads the
    // new tab.
    state.current = index;
    InvalidateRect(control, nullptr, TRUE);
    SendNotify(control, TCN_SELCHANGE);
}

// Fields whose mask bit is clear keep their value, which lets TCM_SETITEMA change one property and
// gives a newly inserted tab the defaults of TabItem.
void CopyItemIn(TabItem& item, const TCITEMA& from) {
    if ((from.mask & TCIF_TEXT) != 0)
        item.text = from.pszText != nullptr ? from.pszText : "";
    if ((from.mask & TCIF_PARAM) != 0)
        item.data = from.lParam;
    if ((from.mask & TCIF_IMAGE) != 0)
        item.image = from.iImage;
    // Bits outside dwStateMask survive: state 5 with mask 3 and new bits 2 gives (5 & ~3) | 2 = 6.
    if ((from.mask & TCIF_STATE) != 0)
        item.state = (item.state & ~from.dwStateMask) | (from.dwState & from.dwStateMask);
}

void CopyItemOut(const TabItem& item, TCITEMA& to) {
    if ((to.mask & TCIF_TEXT) != 0 && to.pszText != nullptr && to.cchTextMax > 0) {
        // One place is kept for the terminator: "Hello" into a buffer of 4 gives "Hel" and the
        // null.
        const std::size_t count =
            std::min(item.text.size(), static_cast<std::size_t>(to.cchTextMax - 1));
        item.text.copy(to.pszText, count);
        // std::string::copy writes no terminator of its own.
        to.pszText[count] = '\0';
    }
    if ((to.mask & TCIF_PARAM) != 0)
        to.lParam = item.data;
    if ((to.mask & TCIF_IMAGE) != 0)
        to.iImage = item.image;
    if ((to.mask & TCIF_STATE) != 0)
        to.dwState = item.state & to.dwStateMask;
}

void Paint(HWND control, const TabState& state) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(control, &paint);
    if (dc == nullptr) {
        EndPaint(control, &paint);
        return;
    }
    RECT client{};
    GetClientRect(control, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT frame = client;
    // The frame starts at the bottom edge of the tabs, the same sum that Adjust builds on.
    frame.top = kFirstTab + TabHeight(control);
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT);
    const std::vector<RECT> rects = ItemRects(control, state);
    auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(control, kControlFontSlot));
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(control) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    for (std::size_t index = 0; index < rects.size(); ++index) {
        RECT tab = rects[index];
        const bool current = static_cast<int>(index) == state.current;
        if (current) {
            // The current tab stands 2 pixels out and opens into the frame below it.
            InflateRect(&tab, 2, 0);
            tab.top -= 2;
            tab.bottom += 1;
        }
        FillRect(dc, &tab, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = tab;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        // The text uses the measured rectangle and not the enlarged one, so it does not shift when
        // its tab becomes current. DT_NOPREFIX draws an ampersand as a character, matching the
        // width that GetTextExtentPoint32A counted for it.
        RECT text = rects[index];
        DrawTextA(dc, state.items[index].text.c_str(),
                  static_cast<int>(state.items[index].text.size()), &text,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (current && GetFocus() == control) {
            RECT focus = rects[index];
            InflateRect(&focus, -2, -2);
            DrawFocusRect(dc, &focus);
        }
    }
    if (oldFont != nullptr)
        SelectObject(dc, oldFont);
    EndPaint(control, &paint);
}

LRESULT Handle(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state has to exist before the messages that follow creation; those that arrive ahead of
    // WM_NCCREATE go to DefWindowProcA below.
    if (message == WM_NCCREATE) {
        AttachNewState<TabState>(control);
        RememberNotifyWindow(control, lParam);
        return DefWindowProcA(control, message, wParam, lParam);
    }
    auto state = StateOf<TabState>(control);  // held while the message is handled
    if (!state)
        return DefWindowProcA(control, message, wParam, lParam);
    // The number of tabs before the message is handled; the insert case relies on it keeping the
    // old value after the vector has grown.
    const int count = static_cast<int>(state->items.size());
    switch (message) {
        case WM_NCDESTROY:
            DetachControlState(control);
            return DefWindowProcA(control, message, wParam, lParam);
        case WM_PAINT:
            Paint(control, *state);
            return 0;
        // Without DLGC_WANTARROWS a dialog would use the arrow keys to move the focus between
        // controls, and WM_KEYDOWN below would not see them.
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The focus rectangle on the current tab has to appear or go.
            InvalidateRect(control, nullptr, FALSE);
            SendNotify(control, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if ((GetWindowLongA(control, GWL_STYLE) & TCS_FOCUSONBUTTONDOWN) != 0)
                SetFocus(control);
            // The casts to SHORT keep the sign: a low word of 0xFFFF is x = -1, not 65535.
            const POINT at{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            state->pressed = true;
            ChooseByUser(control, *state, HitTest(control, *state, at));
            return 0;
        }
        case WM_LBUTTONUP:
            if (state->pressed) {
                // Cleared before the notification, since the handler may send this control further
                // messages.
                state->pressed = false;
                SendNotify(control, NM_CLICK);
            }
            return 0;
        case WM_KEYDOWN:
            // With no current tab (-1), Left asks for -2 and is ignored, while Right asks for 0
            // and chooses the first tab. There is no wrapping at the ends.
            if (wParam == VK_LEFT)
                ChooseByUser(control, *state, state->current - 1);
            else if (wParam == VK_RIGHT)
                ChooseByUser(control, *state, state->current + 1);
            return 0;
        case TCM_GETITEMCOUNT:
            return count;
        case TCM_INSERTITEMA: {
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            const auto index = static_cast<int>(wParam);
            if (item == nullptr || index < 0)
                return -1;
            // An index past the end appends: 99 with three tabs inserts at 3, and 3 is returned.
            const int at = std::min(index, count);
            TabItem made;
            CopyItemIn(made, *item);
            state->items.insert(state->items.begin() + at, std::move(made));
            // A tab put in at or before the current one pushes it right, so the index follows:
            // current 1 with an insertion at 1 becomes 2. A current of -1 stays -1 when other tabs
            // exist.
            if (count == 0)
                state->current = 0;
            else if (state->current >= at)
                ++state->current;
            InvalidateRect(control, nullptr, TRUE);
            return at;
        }
        case TCM_SETITEMA: {
            const auto* item = reinterpret_cast<const TCITEMA*>(lParam);
            const auto index = static_cast<int>(wParam);
            if (item == nullptr || index < 0 || index >= count)
                return FALSE;
            CopyItemIn(state->items[static_cast<std::size_t>(index)], *item);
            InvalidateRect(control, nullptr, TRUE);
            return TRUE;
        }
        case TCM_GETITEMA: {
            auto* item = reinterpret_cast<TCITEMA*>(lParam);
            const auto index = static_cast<int>(wParam);
            if (item == nullptr || index < 0 || index >= count)
                return FALSE;
            CopyItemOut(state->items[static_cast<std::size_t>(index)], *item);
            return TRUE;
        }
        case TCM_DELETEITEM: {
            const auto index = static_cast<int>(wParam);
            if (index < 0 || index >= count)
                return FALSE;
            state->items.erase(state->items.begin() + index);
            // Deleting the current tab leaves none current; no neighbour is chosen and nothing is
            // sent. Deleting an earlier one keeps the same tab current: 3 becomes 2 after tab 1
            // goes.
            if (state->current == index)
                state->current = -1;
            else if (state->current > index)
                --state->current;
            InvalidateRect(control, nullptr, TRUE);
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            state->items.clear();
            state->current = -1;
            InvalidateRect(control, nullptr, TRUE);
            return TRUE;
        case TCM_GETCURSEL:
        case TCM_GETCURFOCUS:
            return state->current;
        case TCM_SETCURSEL:
        case TCM_SETCURFOCUS: {
            const auto index = static_cast<int>(wParam);
            // Too large an index changes nothing and returns -1; a negative one clears the current
            // tab and returns the old index.
            if (index >= count)
                return -1;
            const int old = state->current;
            state->current = index < 0 ? -1 : index;
            if (old != state->current)
                InvalidateRect(control, nullptr, TRUE);
            return old;
        }
        case TCM_GETITEMRECT: {
            const auto index = static_cast<int>(wParam);
            // The index is tested first because the vector from ItemRects is subscripted without a
            // check.
            if (lParam == 0 || index < 0 || index >= count)
                return FALSE;
            *reinterpret_cast<RECT*>(lParam) =
                ItemRects(control, *state)[static_cast<std::size_t>(index)];
            return TRUE;
        }
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (info == nullptr)
                return -1;
            const int index = HitTest(control, *state, info->pt);
            info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
            return index;
        }
        case TCM_ADJUSTRECT:
            if (lParam != 0)
                Adjust(control, wParam != 0, *reinterpret_cast<RECT*>(lParam));
            return 0;
        case TCM_GETROWCOUNT:
            return 1;
        default:
            // No erasing, the font in kControlFontSlot, a repaint on WM_ENABLE (the text's
            // colour follows it).
            return ControlDefaultProcedure(control, message, wParam, lParam);
    }
}

}  // namespace
}  // namespace tabs

// Sits outside the unnamed namespace, so other source files can link to it.
LRESULT CALLBACK TabControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return tabs::Handle(window, message, wParam, lParam);
}

}  // namespace tovex::platform::user
