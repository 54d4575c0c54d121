// The system's control classes: registered once per process, and the messages they share.
#include "controls/SystemClasses.h"

#include <mutex>

#include "comctl/CommonControls.h"

namespace tovex::platform::user {

void RegisterSystemClasses() {
    static std::once_flag once;
    // Threads that arrive during the first call wait until it has finished, so none goes on to
    // look up a class that isn't registered yet.
    std::call_once(once, [] {
        struct Class {
            const char* name;
            WNDPROC procedure;
            UINT style;
            // Rows that name no cursor get the arrow; "Edit" alone replaces it, with the I-beam.
            LPCSTR cursor = IDC_ARROW;
        };
        const Class classes[] = {
            {"Button", ButtonProcedure, CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW},
            {"Static", StaticProcedure, CS_DBLCLKS | CS_PARENTDC},
            {"Edit", EditProcedure, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM},
            {"ListBox", ListBoxProcedure, CS_DBLCLKS | CS_PARENTDC},
            {"ComboBox", ComboBoxProcedure, CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW},
            {"ComboLBox", ComboListProcedure, CS_DBLCLKS},
            {"ScrollBar", ScrollBarProcedure, CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW},
            // The common controls, registered in every process as Windows 10 registers them.
            {TRACKBAR_CLASSA, TrackbarProcedure, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW},
            {UPDOWN_CLASSA, UpDownProcedure, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW},
            {WC_TABCONTROLA, TabControlProcedure,
             CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW},
            {WC_LISTVIEWA, ListViewProcedure, CS_DBLCLKS},
        };
        for (const Class& entry : classes) {
            // Fields not set below stay zero. That includes the background brush, so the
            // procedures have to paint their own background.
            WNDCLASSA windowClass{};
            windowClass.style = entry.style;
            windowClass.lpfnWndProc = entry.procedure;
            // Every class gets the same four slots, 32 bytes with 64-bit pointers, so the slot
            // offsets hold for any of these windows.
            windowClass.cbWndExtra = kControlExtraBytes;
            windowClass.hCursor = LoadCursorA(nullptr, entry.cursor);
            windowClass.lpszClassName = entry.name;
            RegisterClassA(&windowClass);
        }
    });
}

LRESULT ControlDefaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            // Nonzero says the erasing is done, which avoids a flash of background before WM_PAINT
            // covers it.
            return 1;
        case WM_SETFONT:
            // Only the handle is kept, so the font must outlive its use by the control. The low
            // word of lParam says whether to redraw now.
            SetWindowLongPtrA(window, kControlFontSlot, static_cast<LONG_PTR>(wParam));
            if (LOWORD(lParam) != 0)
                InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return GetWindowLongPtrA(window, kControlFontSlot);
        case WM_SETTEXT:
        case WM_ENABLE: {
            // The default handling runs first because it stores the new text; the repaint then
            // shows the new state, and the caller still gets the default's result.
            const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            return result;
        }
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

void NotifyParent(HWND control, int code) {
    HWND parent = GetParent(control);
    if (parent == nullptr)
        return;
    // The id fills the low word and the code the high one: id 1001 (0x3E9) with code 1 gives
    // 0x103E9. An id is cut to 16 bits. The call returns only after the parent has handled it, and
    // the parent may destroy the control meanwhile, so a caller must not assume the window still
    // exists afterwards.
    SendMessageA(parent, WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(control)), static_cast<WORD>(code)),
                 reinterpret_cast<LPARAM>(control));
}

}  // namespace tovex::platform::user
