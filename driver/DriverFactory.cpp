// The driver factory: the one place that names the driver class to build, the Varkon Tovex's
// model class. The library's entry runs when the library is loaded and unloaded.
#include "driverbase/DriverFactory.h"

#include <new>

#include "model/SDK_VobC.h"
#include "object/lifecycle/DriverLibrary.h"

namespace {

HINSTANCE ThisLibrary() {
    HMODULE module = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&ThisLibrary), &module);
    return module;
}

// Calls the library's entry for the process's attach and detach.
struct LibraryEntryCalls {
    LibraryEntryCalls() { DriverLibraryEntry(ThisLibrary(), DLL_PROCESS_ATTACH, nullptr); }
    ~LibraryEntryCalls() { DriverLibraryEntry(g_hModule, DLL_PROCESS_DETACH, nullptr); }
} libraryEntryCalls;

}  // namespace

SDKDriverBaseC* CreateDriverObject() {
    try {
        return new SDK_VobC();
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
}
