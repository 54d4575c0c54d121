// The system debugger output, where the debug print writes when no log file is named. Without
// a debugger on this system the text goes to the standard error stream, unchanged.
#pragma once

void WriteDebuggerOutput(const char* text);
