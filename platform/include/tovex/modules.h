// How a library of ours offers entry points by ordinal.
//
// A Windows library can export a function under a number only; callers then ask for it with
// GetProcAddress(module, MAKEINTRESOURCEA(number)). A native library has no such numbers, so a
// library that offers them carries a table that names, for each ordinal, the exported
// function behind it:
//
//     #include "tovex/modules.h"
//     extern "C" TOVEX_EXPORT int SDKLocalize(...);
//     const TovexOrdinalEntry TovexOrdinalTable[] = {
//         {50, "SDKLocalize"},
//         {0, nullptr},  // end of the table
//     };
//
// Each name must be an exported (default visibility) symbol of the same library; an ordinal
// that is missing from the table, or whose name the library does not export, is not found.
// Naming the symbol rather than storing its address keeps one way of finding an entry point:
// by ordinal and by name, GetProcAddress returns the same address.
//
// A library's entry, called by LoadLibraryA at its first load (DLL_PROCESS_ATTACH; FALSE fails
// the load with ERROR_DLL_INIT_FAILED after a DLL_PROCESS_DETACH) and by its last FreeLibrary
// (DLL_PROCESS_DETACH), is an exported function of the Windows name:
//
//     extern "C" TOVEX_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID);
#pragma once

#include "windef.h"
#include "tovex/export.h"

extern "C" {

struct TovexOrdinalEntry {
    WORD ordinal;      // 1..65535; 0 ends the table
    const char* name;  // the exported symbol
};

// Defined by each library that exports ordinals; looked up in that library only.
TOVEX_EXPORT extern const TovexOrdinalEntry TovexOrdinalTable[];
}
