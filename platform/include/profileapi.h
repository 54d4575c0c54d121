// INI files (private profiles): "[section]" lines followed by "key=value" lines. A bare file
// name means the file in the Windows folder; "win.ini" is the file of the GetProfile* forms.
#pragma once

#include "windef.h"
#include "minwinbase.h"

// Declares the reading and writing of INI settings, addressed by section, key and file. The
// GetProfile and WriteProfile forms take no file name, since theirs is fixed. Text reads take a
// default and a buffer with its size, while integer reads return the value itself.
WINBASEAPI DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName,
                                                 LPCSTR lpDefault, LPSTR lpReturnedString,
                                                 DWORD nSize, LPCSTR lpFileName);
// The result is unsigned although nDefault is signed: a default of -1 comes back as 0xFFFFFFFF, so
// compare after a cast to INT.
WINBASEAPI UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault,
                                             LPCSTR lpFileName);
// The lines arrive as consecutive zero-terminated strings with one more zero at the end: "a=1" and
// "b=2" fill 4 + 4 + 1 = 9 characters.
WINBASEAPI DWORD WINAPI GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString,
                                                  DWORD nSize, LPCSTR lpFileName);
WINBASEAPI DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize,
                                                       LPCSTR lpFileName);
// A null lpString removes the key, and a null lpKeyName removes the whole section.
WINBASEAPI BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName,
                                                  LPCSTR lpString, LPCSTR lpFileName);
WINBASEAPI BOOL WINAPI WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString,
                                                   LPCSTR lpFileName);

WINBASEAPI DWORD WINAPI GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                          LPSTR lpReturnedString, DWORD nSize);
WINBASEAPI UINT WINAPI GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
WINBASEAPI BOOL WINAPI WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
