// What the combo box's parts tell the box: its edit (id 1001) and its drop-down list
// ("ComboLBox", a pop-up owned by the box's top-level window).
#pragma once

#include "windef.h"

namespace tovex::platform::user {

constexpr int kComboEditId = 1001;

// Whether the window is a combo box whose list is dropped.
bool ComboIsDropped(HWND combo);
// The list was clicked on an item (chosen, now selected in the list) or outside (dismissed).
void ComboListChosen(HWND combo);
void ComboListDismissed(HWND combo);
// Whether the window is the edit of a combo box.
bool IsComboEdit(HWND edit);

}  // namespace tovex::platform::user
