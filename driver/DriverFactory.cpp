// The driver factory: the one place that names the driver class to build, the Varkon Tovex's
// model class. The library's entry runs when the library is loaded and unloaded.
#include "driverbase/DriverFactory.h"

#include <new>

#include "model/SDK_VobC.h"
#include "object/lifecycle/DriverLibrary.h"
#include "tovex/export.h"

namespace {

HINSTANCE ThisLibrary() {
    HMODULE module = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&ThisLibrary), &module);
    return module;
}

// The attach at load for every copy (the loader's attach then finds it done). A copy the
// loader did not load (dlopen) hears its detach from the driver list's destructor, which never
// waits for a thread.
struct LibraryEntryCalls {
    LibraryEntryCalls() {
        DriverLibraryEntry(ThisLibrary(), DLL_PROCESS_ATTACH, LibraryEntryCaller::StaticObject);
    }
} libraryEntryCalls;

}  // namespace

// The library's entry as the loader calls it. Its detach comes at the last FreeLibrary, before
// the static destructors and outside the system's own lock, so what open drivers hold (the
// virtual scanner and its threads among it) is closed here.
extern "C" TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    return DriverLibraryEntry(module, reason, LibraryEntryCaller::Loader);
}

SDKDriverBaseC* CreateDriverObject() {
    try {
        return new SDK_VobC();
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
}
