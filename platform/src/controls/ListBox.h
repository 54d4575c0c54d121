// The list box's items and selection, shared by the "ListBox" class and the drop-down list of
// the combo box ("ComboLBox"), which owns one.
#pragma once

#include <string>
#include <vector>

#include "windef.h"
#include "winuser.h"

namespace tovex::platform::user {

struct ListItem {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
};

// Selection kinds: one item (the plain list box), LBS_MULTIPLESEL, LBS_EXTENDEDSEL.
enum class SelectionKind { Single, Multiple, Extended };

struct ListBoxState {
    static constexpr char kKind = 0;
    std::vector<ListItem> items;
    int caret = -1;   // the item with the focus rectangle
    int anchor = -1;  // where a Shift range starts (extended selection)
    int top = 0;      // the first item shown
    LONG itemHeight = 16;
    bool itemHeightSet = false;  // LB_SETITEMHEIGHT given: the font no longer sets it
    HFONT font = nullptr;
    bool focused = false;
    bool captured = false;
    bool scrollBar = false;    // made with WS_VSCROLL: the bar shows while items overflow
    bool updatingBar = false;  // the bar's own frame change is under way
    // A combo box's drop-down list: notifications and choices go to the box.
    HWND combo = nullptr;
};

// The procedure of "ListBox"; "ComboLBox" adds the combo box's handling in front of it.
LRESULT ListBoxMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The item under a client point of the list, -1 for none.
int ListItemAt(HWND window, const ListBoxState& state, POINT point);

}  // namespace tovex::platform::user
