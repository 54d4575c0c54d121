// The calls that make the common controls ready, and what the controls share: their notify
// window and WM_NOTIFY.
#include "comctl/CommonControls.h"

#include "system/CallFailure.h"

namespace tovex::platform::user {

namespace commoncontrols {
namespace {
// The notify window lives in a property of the control, so that it goes with the window.
constexpr const char* kNotifyProperty = "TovexCommonControlNotify";
}  // namespace
}  // namespace commoncontrols

void RememberNotifyWindow(HWND control, LPARAM createStruct) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(createStruct);
    if (create != nullptr)
        SetPropA(control, commoncontrols::kNotifyProperty, create->hwndParent);
}

HWND NotifyWindowOf(HWND control) {
    auto* notify = static_cast<HWND>(GetPropA(control, commoncontrols::kNotifyProperty));
    return notify != nullptr ? notify : GetParent(control);
}

LRESULT SendNotify(HWND control, UINT code, NMHDR* header) {
    HWND notify = NotifyWindowOf(control);
    if (notify == nullptr || header == nullptr)
        return 0;
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    return SendMessageA(notify, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

void SendScrollNotify(HWND control, bool vertical, WORD code, WORD position) {
    HWND notify = NotifyWindowOf(control);
    if (notify == nullptr)
        return;
    SendMessageA(notify, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position),
                 reinterpret_cast<LPARAM>(control));
}

}  // namespace tovex::platform::user

using tovex::platform::FailWith;

void WINAPI InitCommonControls(void) {
    // The classes are registered in every process already.
}

// Programs bind this entry by name with a record type of their own (the same two words), as
// they may on Windows; the sanitizer's check of the called function's type is left out here so
// that such a call is not taken for a fault.
__attribute__((no_sanitize("function"))) BOOL WINAPI
InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    return TRUE;
}

BOOL WINAPI _TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
    return TrackMouseEvent(lpEventTrack);
}
