// The dialog functions of user32: creating dialogs (modal and modeless, by name or from a
// template in memory), EndDialog, DefDlgProcA, IsDialogMessageA with its keyboard rules, the
// tab and group order, dialog units, and the item helpers.
#include <cctype>
#include <cstring>
#include <exception>

#include "dialogs/DialogManager.h"
#include "process/ModuleResources.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "user/MessageDelivery.h"
#include "winbase.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"

using tovex::platform::FailWith;
namespace dlg = tovex::platform::user;

namespace {

// Creates the dialog with its owner disabled, makes sure it is shown, then runs the loop, which
// destroys it and hands back the result. The parent is first resolved to a top-level window,
// because disabling just a child would leave the rest of its window taking input. Returns -1 when
// creation fails.
INT_PTR RunDialog(HINSTANCE instance, std::span<const BYTE> bytes, HWND parent, DLGPROC procedure,
                  LPARAM parameter) {
    HWND dialog = dlg::CreateDialogFromTemplate(instance, bytes, dlg::ModalOwnerOf(parent),
                                                procedure, parameter, true);
    if (dialog == nullptr)
        return -1;
    // A modal dialog is shown whether its template says WS_VISIBLE or not.
    const auto record = dlg::FindDialog(dialog);
    // A procedure may call EndDialog while handling WM_INITDIALOG. Such a dialog is not shown
    // here, and RunModalLoop finds `ended` set and returns the result without waiting for a
    // message.
    if (record && !record->ended && !IsWindowVisible(dialog)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        HWND focus = GetFocus();
        // A focus already inside the dialog is left alone, so a control chosen during
        // WM_INITDIALOG keeps it.
        if (focus == nullptr || !IsChild(dialog, focus)) {
            if (HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE))
                dlg::FocusDialogControl(dialog, first);
        }
    }
    return dlg::RunModalLoop(dialog);
}

INT_PTR CallDialogProcedure(DLGPROC procedure, HWND dialog, UINT message, WPARAM wParam,
                            LPARAM lParam) {
    // An exception is reported and counts as the answer 0, so DefDlgProcA goes on to the default
    // handling instead of letting the exception unwind through the code that delivers the message.
    try {
        return procedure(dialog, message, wParam, lParam);
    } catch (const std::exception& error) {
        dlg::ReportProcedureException(dialog, message, error.what());
    } catch (...) {
        dlg::ReportProcedureException(dialog, message, "an exception of unknown type");
    }
    return 0;
}

bool IsTabCandidate(HWND window) {
    // Tests the window's own style bits, not IsWindowVisible, which also asks the parents. The
    // first tab stop is looked up while the dialog itself is still hidden, and IsWindowVisible
    // would then reject every control.
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    return (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0;
}

// The dialog's controls in z-order, entering WS_EX_CONTROLPARENT children that are visible and
// enabled (they are no stops themselves).
void CollectControls(HWND parent, std::vector<HWND>& controls) {
    // The walk is depth first, so a container's controls take the container's place in the order:
    // A, a container holding B and C, then D gives A, B, C, D. A hidden or disabled container
    // drops everything inside it.
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongA(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0) {
            if (IsTabCandidate(child))
                CollectControls(child, controls);
            continue;
        }
        controls.push_back(child);
    }
}

// The text's mnemonic: the character after a single '&', lower-cased; 0 for none.
char MnemonicOf(HWND control) {
    // The mnemonic is looked for in the first 255 characters of the text.
    char text[256] = "";
    GetWindowTextA(control, text, sizeof text);
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at != '&')
            continue;
        // A doubled '&' is a literal one and both are skipped: "Save && E&xit" gives 'x'.
        if (at[1] == '&') {
            ++at;
            continue;
        }
        // A lone '&' at the end of the text reads the terminating zero here and so counts as no
        // mnemonic. The unsigned cast keeps characters above 0x7F within the range tolower
        // accepts.
        return static_cast<char>(std::tolower(static_cast<unsigned char>(at[1])));
    }
    return 0;
}

// Alt+letter (or the letter alone): the control with that mnemonic is clicked, or for a
// static label the control after it gets the focus. False when no control has it.
bool HandleMnemonic(HWND dialog, char letter) {
    // MnemonicOf gives lower case, so the typed letter is folded the same way before the
    // comparison.
    letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    std::vector<HWND> controls;
    CollectControls(dialog, controls);
    for (HWND control : controls) {
        if ((GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) == 0 || MnemonicOf(control) != letter)
            continue;
        const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
        // This comes before the enabled check, so a disabled label still leads to the control
        // after it. The label need not be a tab stop: GetNextDlgTabItem adds its starting control
        // to the list to mark the place.
        if ((code & DLGC_STATIC) != 0) {
            HWND next = GetNextDlgTabItem(dialog, control, FALSE);
            if (next != nullptr)
                dlg::FocusDialogControl(dialog, next);
            return true;
        }
        // A disabled control does not use up the letter; the search goes on to the next control
        // with the same mnemonic.
        if (!IsWindowEnabled(control))
            continue;
        if ((code & DLGC_BUTTON) != 0 ||
            (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
            // Check boxes and radio buttons take the focus before the click, while a push button
            // is clicked with the focus left where it was.
            if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) == 0)
                dlg::FocusDialogControl(dialog, control);
            SendMessageA(control, BM_CLICK, 0, 0);
        } else {
            dlg::FocusDialogControl(dialog, control);
        }
        return true;
    }
    return false;
}

// Enter: a focused default push button is clicked; else the dialog is asked for its default
// id (DM_GETDEFID) and, with nothing in between, sent that button's command (IDOK without one).
void PressEnter(HWND dialog) {
    // FocusDialogControl turns a focused push button into the default one, so Enter on such a
    // button takes this first path and sends that button's own id, whatever default id the record
    // holds.
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(dialog, focus) &&
        (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0) {
        SendMessageA(dialog, WM_COMMAND,
                     MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(focus)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(focus));
        return;
    }
    const LRESULT answer = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // The answer packs the id in the low word and DC_HASDEFID in the high word, as
    // DefaultDialogMessage builds it; a plain 0 means no default.
    if (HIWORD(answer) == DC_HASDEFID) {
        const int id = LOWORD(answer);
        HWND button = GetDlgItem(dialog, id);
        // A disabled default button swallows Enter: no command is sent and IDOK is not tried
        // instead. An id with no control behind it still sends its command, with a null handle.
        if (button == nullptr || IsWindowEnabled(button))
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
        return;
    }
    // BN_CLICKED is 0, so the bare id equals MAKEWPARAM(IDOK, BN_CLICKED).
    SendMessageA(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// The messages whose answer is the procedure's own, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    // The colour messages are numbered consecutively, so one range covers them. Their answer is a
    // brush handle, which the procedure returns itself.
    return (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) ||
           message == WM_INITDIALOG || message == 0x0039 /* WM_COMPAREITEM */ ||
           message == 0x002E /* WM_VKEYTOITEM */ || message == 0x002F /* WM_CHARTOITEM */ ||
           message == 0x0037 /* WM_QUERYDRAGICON */;
}

// Reached from DefDlgProcA when the procedure answered 0 and the window still exists. The record
// can be null: it is entered in the table after CreateWindowExA returns, so messages sent during
// creation find none, and each case that uses it checks first.
LRESULT DefaultDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto record = dlg::FindDialog(dialog);
    switch (message) {
        case WM_ERASEBKGND: {
            // The dialog asks itself for the brush, which gives its procedure the chance to choose
            // the background; wParam is the device context of the erase message.
            auto brush = reinterpret_cast<HBRUSH>(
                SendMessageA(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
            if (brush == nullptr)
                brush = GetSysColorBrush(COLOR_3DFACE);
            RECT client{};
            GetClientRect(dialog, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            return 1;
        }
        case WM_NCDESTROY:
            // Deletes the font and removes the table entry. The shared pointer held above keeps
            // the record itself alive until this call returns.
            dlg::DialogDestroyed(dialog);
            return DefWindowProcA(dialog, message, wParam, lParam);
        case WM_GETFONT:
            return record ? reinterpret_cast<LRESULT>(record->font) : 0;
        case DM_GETDEFID: {
            if (!record || record->ended)
                return 0;
            // A stored id wins over the buttons' looks. The search below runs when none is stored,
            // and it covers direct children, not those inside containers.
            if (record->defaultId != 0)
                return MAKELONG(record->defaultId, DC_HASDEFID);
            for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if ((SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0)
                    return MAKELONG(GetDlgCtrlID(child), DC_HASDEFID);
            }
            return 0;
        }
        case DM_SETDEFID: {
            if (!record)
                return FALSE;
            // The old button has to be found before the id is overwritten.
            HWND old = GetDlgItem(dialog, record->defaultId);
            HWND now = GetDlgItem(dialog, static_cast<int>(wParam));
            record->defaultId = static_cast<int>(wParam);
            // The style changes just where the control reports the opposite look, so a control
            // that is no push button never receives BM_SETSTYLE. When old and new are the same
            // button, it is not demoted first.
            if (old != nullptr && old != now &&
                (SendMessageA(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0)
                SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            if (now != nullptr &&
                (SendMessageA(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON) != 0)
                SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            return TRUE;
        }
        case WM_NEXTDLGCTL: {
            HWND target = nullptr;
            // The low word of lParam tells how to read wParam: nonzero makes it the handle of the
            // control to focus, zero makes it a direction, where nonzero means the previous stop.
            if (LOWORD(lParam) != 0)
                target = reinterpret_cast<HWND>(wParam);
            else
                target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0 ? TRUE : FALSE);
            if (target != nullptr)
                dlg::FocusDialogControl(dialog, target);
            return 0;
        }
        case WM_ACTIVATE:
            // Losing the activation, the dialog keeps where its focus was, for WM_SETFOCUS.
            if (LOWORD(wParam) == WA_INACTIVE && record) {
                HWND focus = GetFocus();
                // A focus outside the dialog does not overwrite the control remembered earlier.
                if (focus != nullptr && IsChild(dialog, focus))
                    record->savedFocus = focus;
            }
            return DefWindowProcA(dialog, message, wParam, lParam);
        case WM_SETFOCUS: {
            HWND saved = record ? record->savedFocus : nullptr;
            // The remembered control may have been destroyed or moved elsewhere since it was
            // saved, so it is checked again before use; the first tab stop stands in for it.
            if (saved == nullptr || !IsWindow(saved) || !IsChild(dialog, saved))
                saved = GetNextDlgTabItem(dialog, nullptr, FALSE);
            if (saved != nullptr)
                dlg::FocusDialogControl(dialog, saved);
            return 0;
        }
        // Closing becomes a Cancel command and destroys nothing here; what happens next is up to
        // the procedure. A disabled Cancel button blocks it, while a dialog without that button
        // still gets the command. It is posted, so it arrives after WM_CLOSE has been answered.
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel == nullptr || IsWindowEnabled(cancel))
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        default:
            return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

}  // namespace

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA lpTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc,
                                       LPARAM dwInitParam) try {
    if (lpTemplate == nullptr)
        return FailWith<HWND>(ERROR_INVALID_PARAMETER);
    // The pointer comes without a length, so TemplateBytesAt works out how far the reader may go.
    // The final false makes the dialog modeless: the owner stays enabled and the caller runs the
    // message loop.
    return dlg::CreateDialogFromTemplate(hInstance, dlg::TemplateBytesAt(lpTemplate), hWndParent,
                                         lpDialogFunc, dwInitParam, false);
}
// The body is a function try block and this macro closes it with its handlers, given the value to
// return and the error to set.
TOVEX_FAILS_AT_BOUNDARY(static_cast<HWND>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HWND WINAPI CreateDialogParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) try {
    const auto bytes = tovex::platform::FindModuleResource(hInstance, RT_DIALOG, lpTemplateName);
    if (!bytes)
        return nullptr;
    return dlg::CreateDialogFromTemplate(hInstance, *bytes, hWndParent, lpDialogFunc, dwInitParam,
                                         false);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HWND>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

INT_PTR WINAPI DialogBoxIndirectParamA(HINSTANCE hInstance, LPCDLGTEMPLATEA hDialogTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc,
                                       LPARAM dwInitParam) try {
    // Failure is -1 rather than 0, because 0 is a result a dialog may properly end with.
    if (hDialogTemplate == nullptr)
        return FailWith<INT_PTR>(ERROR_INVALID_PARAMETER, -1);
    return RunDialog(hInstance, dlg::TemplateBytesAt(hDialogTemplate), hWndParent, lpDialogFunc,
                     dwInitParam);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<INT_PTR>(-1), ERROR_NOT_ENOUGH_MEMORY)

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) try {
    // A resource brings its own length, so unlike the indirect form the template is bounded by its
    // real size.
    const auto bytes = tovex::platform::FindModuleResource(hInstance, RT_DIALOG, lpTemplateName);
    if (!bytes)
        return -1;
    return RunDialog(hInstance, *bytes, hWndParent, lpDialogFunc, dwInitParam);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<INT_PTR>(-1), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) try {
    const auto record = dlg::FindDialog(hDlg);
    if (!record)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    // Ending a dialog marks the record and leaves the window in place; RunModalLoop sees the flag,
    // destroys the window and returns the result. Both fields are set before the calls below,
    // which can send messages to the dialog. A modeless dialog is neither hidden nor destroyed
    // here.
    record->ended = true;
    record->result = nResult;
    if (record->modal) {
        // The owner is enabled before the dialog is destroyed.
        if (record->ownerDisabled && record->owner != nullptr) {
            // ownerDisabled is set when creation itself disabled the owner, so an owner that was
            // disabled beforehand stays so. Clearing it keeps RunModalLoop from enabling the owner
            // a second time.
            EnableWindow(record->owner, TRUE);
            record->ownerDisabled = false;
        }
        // Hidden, it hands the activation back to its owner, as Windows' EndDialog does; the
        // owner's focus comes back with it.
        const bool wasActive = GetActiveWindow() == hDlg;
        // Whether the dialog was active has to be read before this call, since hiding it can move
        // the activation.
        ShowWindow(hDlg, SW_HIDE);
        if (wasActive && record->owner != nullptr && IsWindow(record->owner))
            SetActiveWindow(record->owner);
    }
    // The loop may be waiting in GetMessageA on an empty queue, where it would not notice `ended`
    // until some other message came.
    PostMessageA(hDlg, WM_NULL, 0, 0);  // the loop looks again
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

LRESULT WINAPI DefDlgProcA(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
    // The record stays while the procedure runs, even when it destroys the dialog.
    const auto record = dlg::FindDialog(hDlg);
    // Null for messages that arrive during CreateWindowExA, since the procedure is stored after
    // the window exists; those go to the default handling.
    const auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrA(hDlg, DWLP_DLGPROC));
    // Cleared so that a procedure which returns nonzero without setting a result answers 0, not a
    // value left from an earlier message.
    SetWindowLongPtrA(hDlg, DWLP_MSGRESULT, 0);
    INT_PTR result = 0;
    if (procedure != nullptr)
        result = CallDialogProcedure(procedure, hDlg, Msg, wParam, lParam);
    // The procedure has put the focus somewhere itself. The default handling would move it to the
    // saved control or the first tab stop, so it is skipped whatever the procedure returned.
    if (Msg == WM_SETFOCUS && record && IsWindow(hDlg) && GetFocus() != hDlg)
        return 0;
    if (result == 0 && IsWindow(hDlg))
        return DefaultDialogMessage(hDlg, Msg, wParam, lParam);
    // A procedure that answers WM_NCDESTROY itself keeps it from DefaultDialogMessage, so the font
    // and the record are released here instead.
    if (Msg == WM_NCDESTROY && result != 0)
        dlg::DialogDestroyed(hDlg);
    if (AnswersDirectly(Msg))
        return result;
    // The procedure's nonzero return just says that it handled the message; the answer for the
    // sender is what it stored in DWLP_MSGRESULT. Once the window is gone that slot cannot be
    // read, and the answer is 0.
    return IsWindow(hDlg) ? GetWindowLongPtrA(hDlg, DWLP_MSGRESULT) : 0;
}

BOOL WINAPI IsDialogMessageA(HWND hDlg, LPMSG lpMsg) try {
    if (lpMsg == nullptr || hDlg == nullptr)
        return FALSE;
    // Messages for other windows go back to the caller undispatched, as do thread messages, whose
    // window is null. For everything past this point TRUE means completely handled, so the caller
    // must not dispatch the message again.
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))
        return FALSE;
    const auto record = dlg::FindDialog(hDlg);  // held while the message is handled
    HWND target = lpMsg->hwnd;
    switch (lpMsg->message) {
        case WM_KEYDOWN: {
            // The control that has the key is asked first and is given the message itself, so its
            // answer can depend on the key.
            const LRESULT code =
                SendMessageA(target, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
            // DLGC_WANTALLKEYS is the same bit, so a control asking for all keys, Enter and Escape
            // among them, gets them by the normal dispatch below.
            if ((code & DLGC_WANTMESSAGE) != 0)
                break;
            switch (lpMsg->wParam) {
                case VK_TAB:
                    if ((code & DLGC_WANTTAB) == 0) {
                        const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                        // Sent as a message instead of calling the focus code directly, so the
                        // dialog's procedure can handle the move itself. The zero lParam marks
                        // wParam as a direction.
                        SendMessageA(hDlg, WM_NEXTDLGCTL, back ? 1 : 0, 0);
                        return TRUE;
                    }
                    break;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN:
                    if ((code & DLGC_WANTARROWS) == 0) {
                        const bool back = lpMsg->wParam == VK_LEFT || lpMsg->wParam == VK_UP;
                        HWND next = GetNextDlgGroupItem(hDlg, GetFocus(), back ? TRUE : FALSE);
                        if (next != nullptr) {
                            dlg::FocusDialogControl(hDlg, next);
                            // A radio button is checked as it gets the focus.
                            const LRESULT nextCode = SendMessageA(next, WM_GETDLGCODE, 0, 0);
                            // Button types are numbers in the low style bits, not flags, so they
                            // are masked and compared. A button already checked is not clicked
                            // again, which would notify the dialog for no change.
                            if ((nextCode & DLGC_RADIOBUTTON) != 0 &&
                                (GetWindowLongA(next, GWL_STYLE) & BS_TYPEMASK) ==
                                    BS_AUTORADIOBUTTON &&
                                SendMessageA(next, BM_GETCHECK, 0, 0) != BST_CHECKED)
                                SendMessageA(next, BM_CLICK, 0, 0);
                        }
                        return TRUE;
                    }
                    break;
                case VK_ESCAPE:
                case VK_CANCEL:
                    // Sent even when the dialog has no Cancel button; the handle is then null.
                    SendMessageA(hDlg, WM_COMMAND, IDCANCEL,
                                 reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDCANCEL)));
                    return TRUE;
                case VK_RETURN:
                case VK_EXECUTE:
                    PressEnter(hDlg);
                    return TRUE;
                default:
                    break;
            }
            break;
        }
        case WM_CHAR: {
            const LRESULT code =
                SendMessageA(target, WM_GETDLGCODE, lpMsg->wParam, reinterpret_cast<LPARAM>(lpMsg));
            // An edit control asks for characters, so plain letters are typed into it. On a button
            // or check box, which does not, a letter without Alt works as a mnemonic.
            if ((code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) != 0)
                break;
            if (lpMsg->wParam == '\t' && (code & DLGC_WANTTAB) != 0)
                break;
            if (lpMsg->wParam > ' ' && HandleMnemonic(hDlg, static_cast<char>(lpMsg->wParam)))
                return TRUE;
            break;
        }
        case WM_SYSCHAR:
            // Here the focused control is not asked, so Alt+letter works from inside an edit
            // control too.
            if (HandleMnemonic(hDlg, static_cast<char>(lpMsg->wParam)))
                return TRUE;
            break;
        default:
            break;
    }
    // What no rule above claimed is delivered normally. Translating a key press posts its WM_CHAR,
    // which comes back through this function and can then be matched as a mnemonic.
    TranslateMessage(lpMsg);
    DispatchMessageA(lpMsg);
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) try {
    std::vector<HWND> controls;
    CollectControls(hDlg, controls);
    std::vector<HWND> stops;
    for (HWND control : controls) {
        // The starting control is listed even when it is no tab stop, so that its place in the
        // order is known.
        if (control == hCtl ||
            (IsTabCandidate(control) && (GetWindowLongA(control, GWL_STYLE) & WS_TABSTOP) != 0))
            stops.push_back(control);
    }
    if (stops.empty())
        return nullptr;
    const auto at = std::find(stops.begin(), stops.end(), hCtl);
    // A null or unknown start has no place in the list, so the answer is the first stop, or the
    // last one when going backwards.
    if (at == stops.end())
        return bPrevious ? stops.back() : stops.front();
    const std::size_t index = static_cast<std::size_t>(at - stops.begin());
    for (std::size_t step = 1; step <= stops.size(); ++step) {
        // Adding the size before subtracting keeps the unsigned index from wrapping: with 4 stops,
        // going back from index 0 gives (0 + 4 - 1) % 4 = 3.
        const std::size_t next = bPrevious ? (index + stops.size() - step) % stops.size()
                                           : (index + step) % stops.size();
        // When the starting control is the sole entry, step 1 equals the size and the control
        // itself is returned.
        if (stops[next] != hCtl || step == stops.size())
            return stops[next];
    }
    return hCtl;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HWND>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) try {
    // Without a starting control inside the dialog there is no group to search, so the answer is
    // the first or last tab stop.
    if (hCtl == nullptr || !IsChild(hDlg, hCtl))
        return GetNextDlgTabItem(hDlg, nullptr, bPrevious);
    // The group: from the nearest WS_GROUP at or before the control to the next WS_GROUP.
    std::vector<HWND> siblings;
    // The siblings are those under the control's own parent, so within a container the group is
    // sought among the container's children.
    for (HWND child = GetWindow(GetParent(hCtl), GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT))
        siblings.push_back(child);
    const auto at = std::find(siblings.begin(), siblings.end(), hCtl);
    std::size_t first = static_cast<std::size_t>(at - siblings.begin());
    // A control that carries WS_GROUP starts its own group. With WS_GROUP on siblings 0 and 3 of
    // 5, control 2 walks back to 0 and the end stops at 3, so the group is 0 to 2.
    while (first > 0 && (GetWindowLongA(siblings[first], GWL_STYLE) & WS_GROUP) == 0)
        --first;
    std::size_t end = first + 1;
    while (end < siblings.size() && (GetWindowLongA(siblings[end], GWL_STYLE) & WS_GROUP) == 0)
        ++end;
    const std::vector<HWND> group(siblings.begin() + static_cast<std::ptrdiff_t>(first),
                                  siblings.begin() + static_cast<std::ptrdiff_t>(end));
    const std::size_t index =
        static_cast<std::size_t>(std::find(group.begin(), group.end(), hCtl) - group.begin());
    // The loop stops short of a full circle, so the control itself is returned when no other
    // member is visible and enabled. WS_TABSTOP is not required: arrow keys reach radio buttons
    // that Tab skips.
    for (std::size_t step = 1; step < group.size(); ++step) {
        const std::size_t next = bPrevious ? (index + group.size() - step) % group.size()
                                           : (index + step) % group.size();
        if (IsTabCandidate(group[next]))
            return group[next];
    }
    return hCtl;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HWND>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
    const auto record = dlg::FindDialog(hDlg);
    if (!record)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE);
    if (lpRect == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height, both taken from this dialog's font. With base units of 8 by 16, a right edge of 50
    // becomes 100 pixels and a bottom edge of 14 becomes 28.
    lpRect->left = MulDiv(lpRect->left, record->baseX, 4);
    lpRect->right = MulDiv(lpRect->right, record->baseX, 4);
    lpRect->top = MulDiv(lpRect->top, record->baseY, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, record->baseY, 8);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) try {
    // A new device context has the system font selected, so these are the system font's units and
    // can differ from those of a dialog with its own font.
    HDC surface = CreateCompatibleDC(nullptr);
    TEXTMETRICA metrics{};
    const bool measured = surface != nullptr && GetTextMetricsA(surface, &metrics);
    if (surface != nullptr)
        DeleteDC(surface);
    if (!measured)
        return MAKELONG(8, 16);
    // Width in the low word, height in the high word; the fallback above has the same layout.
    return MAKELONG(metrics.tmAveCharWidth, metrics.tmHeight);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<LONG>(0), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    if (control == nullptr)
        return FALSE;
    return SetWindowTextA(control, lpString);
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    // Emptied before the control is looked up, so a missing control leaves an empty string and not
    // the buffer's old contents.
    if (lpString != nullptr && cchMax > 0)
        lpString[0] = '\0';
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    if (control == nullptr || lpString == nullptr || cchMax <= 0)
        return 0;
    return static_cast<UINT>(GetWindowTextA(control, lpString, cchMax));
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam) {
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    // The 0 for a missing control looks the same as a control that answers 0.
    if (control == nullptr)
        return 0;
    return SendMessageA(control, Msg, wParam, lParam);
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND button = GetDlgItem(hDlg, nIDButton);
    if (button == nullptr)
        return FALSE;
    SendMessageA(button, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    // A missing button gives 0, which equals BST_UNCHECKED.
    return static_cast<UINT>(SendDlgItemMessageA(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    bool found = false;
    // Goes through the ids in numeric order, whatever the z-order, and passes over ids without a
    // control. For 101 to 103 with 102 chosen, 101 and 103 are cleared and 102 is checked; a
    // chosen id outside the range clears them all.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        HWND button = GetDlgItem(hDlg, id);
        if (button == nullptr)
            continue;
        found = true;
        SendMessageA(button, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return found ? TRUE : FALSE;
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
    for (HWND at = hWnd; at != nullptr;) {
        // GetParent returns the owner for a popup, so without this test a popup owned by the
        // dialog would pass for its child.
        if ((GetWindowLongA(at, GWL_STYLE) & WS_CHILD) == 0)
            return FALSE;
        at = GetParent(at);
        // Compared after the step upwards, so a window is not its own child.
        if (at == hWndParent)
            return TRUE;
    }
    return FALSE;
}
