// Files of the run-time module: opened by name, read byte by byte. Handles are the module's
// own numbers, checked on every use.
#pragma once

#include <windows.h>

namespace RuntimeFiles {

LONG_PTR Open(const char* name);
// One byte per call: 1 with the byte, 0 at the end, negative on error.
LONG Read(LONG_PTR file, char* buffer, LONG count);
LONG Close(LONG_PTR file);

}  // namespace RuntimeFiles
