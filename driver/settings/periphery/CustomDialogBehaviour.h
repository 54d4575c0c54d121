// CustomDialog: an application asks the driver for one of its dialogs by handing over a record;
// the tag then reads the result of the last such request.
#pragma once

#include <windows.h>

#include "settings/paper/PaperPathRules.h"

// The record an application hands to CustomDialog by address: its size marker (the
// interface's 20), the dialog's parent, its caption (null: the dialog's own) and the kind of
// dialog (1: the drop-out colour dialog, the only kind).
struct CustomDialogInfo {
    DWORD dwSize;
    HWND hWnd;
    LPCSTR lpszCaption;
    DWORD dwType;
    DWORD reserved;
};
inline constexpr DWORD CustomDialogInfoSize = 20;
inline constexpr DWORD CustomDialogDropOutColor = 1;

class CustomDialogC : public PaperBehaviourC<270, SDKTagLongC> {
public:
    // The result of the last request (0 before the first).
    LONG GetLong(LONG) override { return m_lResult; }
    // The application's record, by its whole address (an application's set of the tag, which
    // the driver's message pre-handling hands over), copied at once: null gives the result 0;
    // a size marker other than 20 or a kind other than 1 gives -4408. The drop-out colour
    // dialog runs (while DropOutRGB is offered) over the record's window, else the active one,
    // with the current DropOutRGB and DropOutRange; its result is kept and, on 0, the chosen
    // colour and range go to every element of the two tags. The stored value never changes.
    void SetRecord(LONG_PTR address);
    // A 32-bit value never holds a record's address: 0 gives the result 0, any other -4408.
    void SetLong(LONG element, LONG value) override;

private:
    LONG m_lResult = 0;
};
