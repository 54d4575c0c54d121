// The module-name formatter: a process-wide module handle and a format text with one %s, from
// which texts naming the module are made ("%s settings" with the module's title).
#pragma once

#include "windef.h"

void SetModuleNameHandle(HMODULE module);
// Stores a copy of the format; it must hold exactly one %s and no other conversion.
void SetModuleNameFormat(LPCSTR format);
// The module's file name without folder and without the part from its last dot
// ("Tovex.pxn" gives "Tovex"); false when the name cannot be read or does not fit.
bool GetModuleTitle(LPSTR destination, DWORD size);
// The format filled with the module's title; false when either is missing or the text does
// not fit.
bool FormatModuleName(LPSTR destination, DWORD size);
