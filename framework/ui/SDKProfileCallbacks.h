// The two call-backs through which the tags' settings-file form reaches a store: a writer of
// the form of WritePrivateProfileStringA and a reader of the form of GetPrivateProfileStringA,
// so that an application may hand the system's own functions. The first argument is the
// section; a negative result is an error code that the caller throws on.
#pragma once

#include <windows.h>

typedef BOOL(WINAPI* SDKProfileWriteCallback)(LPCSTR section, LPCSTR key, LPCSTR value,
                                              LPCSTR file);
typedef DWORD(WINAPI* SDKProfileReadCallback)(LPCSTR section, LPCSTR key, LPCSTR defaultText,
                                              LPSTR buffer, DWORD size, LPCSTR file);
