// The common controls' shared pieces: their window procedures (registered with the system's
// control classes, as Windows 10 registers them in every process), the notification every one
// of them sends through WM_NOTIFY, and the window a control notifies.
#pragma once

#include "commctrl.h"

namespace tovex::platform::user {

LRESULT CALLBACK TrackbarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UpDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TabControlProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window a common control sends its notifications to: the parent it was made with (for a
// pop-up, its owner), as Windows keeps it from WM_CREATE.
HWND NotifyWindowOf(HWND control);
// Remembers the window of CREATESTRUCT::hwndParent (WM_NCCREATE's record) for NotifyWindowOf.
void RememberNotifyWindow(HWND control, LPARAM createStruct);

// Sends WM_NOTIFY with this header (its sender, id and code filled in) to the notify window;
// answers what the receiver answered, 0 without one.
LRESULT SendNotify(HWND control, UINT code, NMHDR* header);
inline LRESULT SendNotify(HWND control, UINT code) {
    NMHDR header{};
    return SendNotify(control, code, &header);
}

// Sends WM_VSCROLL (`vertical`) or WM_HSCROLL with this code and position, and the control as
// lParam, to the notify window: how the trackbar and the up-down report their moves.
void SendScrollNotify(HWND control, bool vertical, WORD code, WORD position);

}  // namespace tovex::platform::user
