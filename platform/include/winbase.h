// Miscellaneous kernel services: moving and copying files, the current directory, the
// environment, system error texts, ANSI string helpers.
#pragma once

#include <cstdarg>

#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"
#include "debugapi.h"

// Moving and copying files.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

WINBASEAPI int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);
WINBASEAPI BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName);
WINBASEAPI BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
WINBASEAPI BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName,
                                 BOOL bFailIfExists);

// The process's current directory, "C:\" at first.
WINBASEAPI DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
WINBASEAPI BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName);

// The environment. The variables that name the machine's folders (TEMP, TMP, USERPROFILE,
// APPDATA, LOCALAPPDATA, ProgramData, ALLUSERSPROFILE, windir, SystemRoot, SystemDrive,
// ProgramFiles, CommonProgramFiles, USERNAME) answer with the machine's Windows paths, not
// the host's.
WINBASEAPI DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);

// System error texts.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

#ifndef MAKELANGID
#define MAKELANGID(primary, sub) \
    static_cast<WORD>((static_cast<WORD>(sub) << 10) | static_cast<WORD>(primary))
#endif
#ifndef PRIMARYLANGID
#define PRIMARYLANGID(language) static_cast<WORD>(static_cast<WORD>(language) & 0x3ff)
#endif
#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif
#ifndef LANG_ENGLISH
#define LANG_ENGLISH 0x09
#endif
#ifndef SUBLANG_NEUTRAL
#define SUBLANG_NEUTRAL 0x00
#endif
#ifndef SUBLANG_DEFAULT
#define SUBLANG_DEFAULT 0x01
#endif
#ifndef SUBLANG_SYS_DEFAULT
#define SUBLANG_SYS_DEFAULT 0x02
#endif
#ifndef SUBLANG_ENGLISH_US
#define SUBLANG_ENGLISH_US 0x01
#endif

// Only system texts (FORMAT_MESSAGE_FROM_SYSTEM), in English, for the error numbers of
// winerror.h and for HRESULTs that wrap them (0x8007xxxx). Inserts such as "%1" are left as
// they stand. FORMAT_MESSAGE_ALLOCATE_BUFFER memory is freed with LocalFree.
WINBASEAPI DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId,
                                       DWORD dwLanguageId, LPSTR lpBuffer, DWORD nSize,
                                       va_list* Arguments);

// ANSI string helpers. Comparisons know the letters of the ANSI code page (Windows-1252);
// lstrcmpA orders letters alphabetically first and puts small before capital letters on a
// tie, as Windows' word sort does.
WINBASEAPI int WINAPI lstrcmpA(LPCSTR lpString1, LPCSTR lpString2);
WINBASEAPI int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2);
WINBASEAPI int WINAPI lstrlenA(LPCSTR lpString);
WINBASEAPI LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2);
// Copies at most iMaxLength - 1 characters and always ends the copy with a zero.
WINBASEAPI LPSTR WINAPI lstrcpynA(LPSTR lpString1, LPCSTR lpString2, int iMaxLength);
WINBASEAPI LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2);

WINUSERAPI LPSTR WINAPI CharNextA(LPCSTR lpsz);
WINUSERAPI LPSTR WINAPI CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
// A pointer whose upper bits are zero carries one character in its low byte, converted and
// returned the same way; otherwise the text is converted in place.
WINUSERAPI LPSTR WINAPI CharUpperA(LPSTR lpsz);
WINUSERAPI LPSTR WINAPI CharLowerA(LPSTR lpsz);

// Formatting into a buffer of at most 1024 characters: %c %d %i %u %x %X %s with flags "-"
// "0" "#", width and precision, and the size prefixes "h" and "l" (l is 32 bits: LONG and
// DWORD); "%S", "%ls" and "%lc" take UTF-16 text. No floating point, as on Windows.
WINUSERAPI int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFormat, ...);
WINUSERAPI int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFormat, va_list arglist);
