// Conversions between the ANSI code page (Windows-1252), UTF-8 and UTF-16.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"

typedef const CHAR* LPCCH;
typedef const WCHAR* LPCWCH;

// Code pages. The ANSI code page of the machine (CP_ACP, CP_THREAD_ACP) is 1252.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

// A length of -1 means text ending with a zero, which is converted too; a room of 0 asks
// for the size needed. Too little room fails with ERROR_INSUFFICIENT_BUFFER. Ill-formed UTF-8
// becomes U+FFFD (or fails with ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS).
// Every ANSI byte has a character, so ANSI text always survives a round trip.
WINBASEAPI int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr,
                                          int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar);
// Characters the ANSI code page lacks become the default character ('?' or the first of
// lpDefaultChar), and *lpUsedDefaultChar tells whether that happened; there is no "best fit"
// to similar letters. For UTF-8 both must be null; lone surrogates become U+FFFD (or fail
// under WC_ERR_INVALID_CHARS).
WINBASEAPI int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr,
                                          int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                                          LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar);
