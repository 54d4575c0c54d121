// The driver library's process-wide state and its entry.
#include "object/lifecycle/DriverLibrary.h"

#include "object/lifecycle/DriverList.h"

HINSTANCE g_hModule = nullptr;
std::atomic<LONG> g_nOpenDrivers{0};

BOOL DriverLibraryEntry(HINSTANCE module, DWORD reason, LPVOID) {
    g_hModule = module;
    if (reason == DLL_PROCESS_ATTACH) {
        g_nOpenDrivers = 0;
    } else if (reason == DLL_PROCESS_DETACH) {
        g_DriverList.RemoveAll();
    }
    return TRUE;
}
