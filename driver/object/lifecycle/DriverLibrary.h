// The driver library's process-wide state: its module handle and the number of driver objects
// between a successful open and their end (the busy mutexes are taken only while it is 1).
#pragma once

#include <windows.h>

#include <atomic>

extern HINSTANCE g_hModule;
extern std::atomic<LONG> g_nOpenDrivers;

// Who calls the library's entry: the system's loader (the library's exported DllMain), or a
// static object of the library (the factory's at load, the driver list's destructor at
// unload), the only caller of a copy the loader did not load (dlopen).
enum class LibraryEntryCaller { Loader, StaticObject };

// The library's entry: keeps the module handle on every call. The process's attach sets the open
// count to 0; its detach first lets every listed driver release what it holds
// (SDK_DRIVERC::ReleaseAtLibraryDetach, waiting for threads only when the loader calls, since a
// static destructor runs under the system's own lock), then empties the driver list. Attach and
// detach each run once, whichever caller comes first. Always TRUE; nothing is thrown.
BOOL DriverLibraryEntry(HINSTANCE module, DWORD reason, LibraryEntryCaller caller) noexcept;
