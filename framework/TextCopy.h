// Bounded text copy used wherever the driver writes a text into someone else's buffer.
#pragma once

#include <windows.h>

// Copies the whole text when it fits (size >= length + 1); else, for size < 2, an empty text
// (when size is 1); else the first size - 1 characters and a terminator. A size of 0 writes
// nothing. Returns the destination.
char* SDKStrCopyN(char* destination, const char* text, DWORD size);
