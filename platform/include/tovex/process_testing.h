// Test hook of the stand-in's processes: the programs this process started that still run, so
// that a test's machine can end them before its folder goes (a program left running would go on
// writing the machine's registry and files into a folder that is being removed).
#pragma once

#include <vector>

#include "tovex/export.h"
#include "windef.h"

namespace tovex::platform {

// The ids of the programs this process started through CreateProcessA that have not ended.
TOVEX_EXPORT std::vector<DWORD> RunningStartedPrograms();
// Waits for every such program to end by itself, at most `timeoutMs` milliseconds of real time in
// all; true when none runs any more.
TOVEX_EXPORT bool WaitForStartedPrograms(DWORD timeoutMs);
// Kills every such program and waits for each to end, at most `timeoutMs` milliseconds of real
// time in all; true when none runs any more.
TOVEX_EXPORT bool EndStartedPrograms(DWORD timeoutMs);

}  // namespace tovex::platform
