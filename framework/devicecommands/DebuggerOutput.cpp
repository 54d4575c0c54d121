// The debugger output: standard error, written whole so that lines of threads do not mix.
#include "devicecommands/DebuggerOutput.h"

#include <cstdio>

void WriteDebuggerOutput(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}
