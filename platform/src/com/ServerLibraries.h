// The in-process server libraries COM has loaded in this process, and where they may come from.
#pragma once

#include <string>

#include "objbase.h"

namespace tovex::platform {

// Loads the server library at `windowsPath` (once per process; later loads find the same
// module) and gives its DllGetClassObject. Only libraries inside the machine's program folder
// (C:\Program Files) or Windows folder are loaded: anything else is E_ACCESSDENIED, a missing
// file HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), a library without the entry CO_E_ERRORINDLL
// (and it is unloaded again).
HRESULT ServerClassObjectEntry(const std::string& windowsPath, LPFNGETCLASSOBJECT* entry);

// Unloads each server library whose DllCanUnloadNow answers S_OK. One without that entry stays.
void FreeUnusedServerLibraries();

}  // namespace tovex::platform
