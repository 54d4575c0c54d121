// Registering the system's control classes once per process.
#include "controls/SystemClasses.h"

#include <mutex>

namespace tovex::platform::user {

void RegisterSystemClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct Class {
            const char* name;
            WNDPROC procedure;
            UINT style;
        };
        const Class classes[] = {
            {"Button", ButtonProcedure, CS_DBLCLKS | CS_PARENTDC | CS_VREDRAW | CS_HREDRAW},
            {"Static", StaticProcedure, CS_DBLCLKS | CS_PARENTDC},
        };
        for (const Class& entry : classes) {
            WNDCLASSA windowClass{};
            windowClass.style = entry.style;
            windowClass.lpfnWndProc = entry.procedure;
            windowClass.cbWndExtra = kControlExtraBytes;
            windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
            windowClass.lpszClassName = entry.name;
            RegisterClassA(&windowClass);
        }
    });
}

}  // namespace tovex::platform::user
