// The device-change notice (usbscanNotice.h): the windows are listed first and posted to
// afterwards, outside any lock of the window system.
#include "usbscan/usbscanNotice.h"

#include <vector>

#include "dbt.h"
#include "errhandlingapi.h"
#include "winuser.h"

namespace tovex::platform::usbscan {

void AnnounceDeviceChange() {
    const DWORD callersError = GetLastError();
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM list) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    for (HWND window : windows)
        PostMessageA(window, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    SetLastError(callersError);
}

}  // namespace tovex::platform::usbscan
