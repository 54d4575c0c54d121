// The driver library's process-wide state and its entry.
#include "object/lifecycle/DriverLibrary.h"

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "object/lifecycle/DriverList.h"

HINSTANCE g_hModule = nullptr;
std::atomic<LONG> g_nOpenDrivers{0};

namespace {

std::atomic<bool> g_bAttached{false};
std::atomic<bool> g_bDetached{false};

// Every listed driver releases what it holds; the list's lock is not held meanwhile, since a
// thread that ends may still look a driver up in it.
void ReleaseListedDrivers(bool mayWait) {
    for (SDK_DRIVERC* driver : g_DriverList.Drivers()) {
        try {
            driver->ReleaseAtLibraryDetach(mayWait);
        } catch (...) {
            WriteDriverLog("DriverLibrary: a driver's release at the detach failed");
        }
    }
}

}  // namespace

BOOL DriverLibraryEntry(HINSTANCE module, DWORD reason, LibraryEntryCaller caller) noexcept {
    try {
        if (module != nullptr)
            g_hModule = module;
        if (reason == DLL_PROCESS_ATTACH) {
            if (!g_bAttached.exchange(true))
                g_nOpenDrivers = 0;
        } else if (reason == DLL_PROCESS_DETACH) {
            if (!g_bDetached.exchange(true)) {
                ReleaseListedDrivers(caller == LibraryEntryCaller::Loader);
                g_DriverList.RemoveAll();
            }
        }
    } catch (...) {
        // Nothing leaves the library's entry.
    }
    return TRUE;
}

// The still-image thread runs in this library: it ends before the library goes.
void SDK_DRIVERC::ReleaseAtLibraryDetach(bool mayWait) {
    if (m_Device.m_hStiThread == nullptr)
        return;
    if (mayWait) {
        StopStiThread();
    } else {
        WriteDriverLog("DriverLibrary: the STI thread is left running at the unload");
    }
}
