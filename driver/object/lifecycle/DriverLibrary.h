// The driver library's process-wide state: its module handle and the number of driver objects
// between a successful open and their end (the busy mutexes are taken only while it is 1).
#pragma once

#include <windows.h>

#include <atomic>

extern HINSTANCE g_hModule;
extern std::atomic<LONG> g_nOpenDrivers;

// The library's entry: keeps the module handle on every call; the process's attach sets the open
// count to 0 and its detach empties the driver list. Always TRUE.
BOOL DriverLibraryEntry(HINSTANCE module, DWORD reason, LPVOID reserved);
