// The control classes every process has, as Windows registers them: "Button", "Static",
// "Edit", "ListBox", "ComboBox", the combo box's drop-down list "ComboLBox" and "ScrollBar",
// and the common controls of comctl/ (as Windows 10 registers them in every process).
#pragma once

#include "winuser.h"

namespace tovex::platform::user {

// Registers the classes once per process; CreateWindowExA calls it before looking up a class.
void RegisterSystemClasses();

LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// What the button and static classes do alike: no erasing (each paints itself whole in
// WM_PAINT), the font kept in kControlFontSlot, and a repaint when the text or the enabled
// state changes; any other message goes to DefWindowProcA.
LRESULT ControlDefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends the parent WM_COMMAND with the control's id and this notification code, as the
// system's controls tell their parents; nothing without a parent.
void NotifyParent(HWND control, int code);

// Extra bytes of the controls: their state, image and font live there, so that they go with
// the window.
constexpr int kControlExtraBytes = 4 * static_cast<int>(sizeof(LONG_PTR));
constexpr int kControlStateSlot = 0;
constexpr int kControlImageSlot = static_cast<int>(sizeof(LONG_PTR));
constexpr int kControlFontSlot = 2 * static_cast<int>(sizeof(LONG_PTR));
constexpr int kControlFlagsSlot = 3 * static_cast<int>(sizeof(LONG_PTR));

}  // namespace tovex::platform::user
