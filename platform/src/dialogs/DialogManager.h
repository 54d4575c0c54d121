// What the dialog manager keeps for each dialog, and the creation of a dialog from its
// template. The record of a dialog is shared: a call working on a dialog holds it, so that a
// dialog destroyed inside one of its own messages (EndDialog in WM_INITDIALOG, DestroyWindow
// from a notification) keeps its record until the outermost call on it returns.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "winuser.h"

namespace tovex::platform::user {

struct DialogRecord {
    HWND window = nullptr;
    HFONT font = nullptr;  // made from the template (deleted with the dialog), or null
    int baseX = 0;         // dialog base units, in pixels
    int baseY = 0;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HWND owner = nullptr;  // a modal dialog's owner, disabled while it runs
    bool ownerDisabled = false;
    int defaultId = 0;  // DM_SETDEFID's id; 0 for none
    HWND savedFocus = nullptr;
};

// The dialog's record, or null for a window that is no dialog (or one destroyed).
std::shared_ptr<DialogRecord> FindDialog(HWND window);

// Creates the dialog from template bytes (WM_SETFONT, the controls, WM_INITDIALOG, the show);
// null with the last error set: ERROR_INVALID_DATA for a template that does not fit its
// bytes, the window system's error for a class or control that cannot be made.
HWND CreateDialogFromTemplate(HINSTANCE instance, std::span<const BYTE> bytes, HWND owner,
                              DLGPROC procedure, LPARAM parameter, bool modal);

// Runs a modal dialog's loop until EndDialog; destroys it and returns its result. Each message
// goes to `dialogMessage` first (IsDialogMessageA of the dialog when none is given; a property
// sheet passes its own, which turns pages on Ctrl+Tab), and is dispatched when it answers false.
INT_PTR RunModalLoop(HWND dialog, const std::function<bool(MSG*)>& dialogMessage = nullptr);

// The bytes of a template in memory: a locked resource's own, else (a length nobody gives) as
// far as Windows reads one, 1 MiB; `bounded` (when given) tells which.
std::span<const BYTE> TemplateBytesAt(const void* start, bool* bounded = nullptr);

// The top-level window a modal dialog's owner is: a child's top-level window.
HWND ModalOwnerOf(HWND parent);

// Called on a dialog's WM_NCDESTROY: its font and record go (the record lives on in the
// calls that still hold it).
void DialogDestroyed(HWND dialog);

// DefWindowProcA's answer to the WM_CTLCOLOR* messages: the face colour's brush with the
// DC's colours set (the window colour's for edits and list boxes).
LRESULT DefaultControlColour(UINT message, HDC dc);

// Gives a control of the dialog the focus as WM_NEXTDLGCTL does, moving the default push
// button with it.
void FocusDialogControl(HWND dialog, HWND control);

}  // namespace tovex::platform::user
