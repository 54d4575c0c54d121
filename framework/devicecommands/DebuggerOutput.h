// The system debugger output, where the debug print writes when no log file is named: the
// Windows debugger output itself (OutputDebugStringA).
//
// The class library's PlatformServiceAdapters.h declares WriteDebuggerOutput with this very
// definition: both go into one driver library, so the two must stay identical.
#pragma once

#include "windows.h"

inline void WriteDebuggerOutput(const char* text) {
    OutputDebugStringA(text);
}
