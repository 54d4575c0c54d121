// The driver library's module base name: its file name without folder, cut at the first ".".
// "C:\x\Tovex.pxn" gives "Tovex". It names the settings section, the localisation file and the
// driver's registry key.
#pragma once

#include <windows.h>

// Writes the base name (cut to the buffer, terminator included). Throws -4433 when the module
// file name cannot be had.
void SDKGetModuleBaseName(char* buffer, DWORD size);

// The base name of a given file name or path, by the same rule.
void SDKBaseNameOfPath(const char* path, char* buffer, DWORD size);
