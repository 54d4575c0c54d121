// Two names some of the class library's code uses for Windows services: the debugger output
// and the lead-byte test of the ANSI code page. Each is the Windows function itself.
//
// WriteDebuggerOutput is also declared, with this very definition, by the framework's
// devicecommands/DebuggerOutput.h: both go into one driver library, so the two must stay
// identical.
#pragma once

#include "windows.h"

inline void WriteDebuggerOutput(const char* text) {
    OutputDebugStringA(text);
}

inline bool IsAnsiLeadByte(BYTE byte) {
    return IsDBCSLeadByte(byte) != FALSE;
}
