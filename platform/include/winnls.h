// National-language services: locale identifiers, the lead bytes of double-byte code pages,
// and dates and times written as a locale writes them.
#pragma once

#include "windef.h"
#include "winerror.h"

typedef DWORD LCID;
typedef LCID* PLCID;
typedef WORD LANGID;

#ifndef MAKELCID
#define MAKELCID(language, sort)                                            \
    static_cast<LCID>((static_cast<DWORD>(static_cast<WORD>(sort)) << 16) | \
                      static_cast<WORD>(language))
#endif
#define SORT_DEFAULT 0x0

// The machine has one locale, English (United States), 1033: the user's and the system's
// default locales are both that one.
#define LOCALE_NEUTRAL 0x0000u
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u

// Flags every locale function takes.
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_USE_CP_ACP 0x40000000u

// The ANSI code page (Windows-1252) and UTF-8 have no double-byte characters, so no byte is
// a lead byte. IsDBCSLeadByteEx knows CP_ACP, CP_THREAD_ACP, 1252 and CP_UTF8; any other
// code page is not installed on this machine: FALSE with ERROR_INVALID_PARAMETER.
WINBASEAPI BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);
WINBASEAPI BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);

// Locale information. LOCALE_SDECIMAL is the one kind answered: the decimal separator of the
// locale's language (a comma for the languages that write one, else a point). The result is
// the characters written with the terminator; with a buffer size of 0, the size needed.
#define LOCALE_SDECIMAL 0x0000000Eu
WINBASEAPI int WINAPI GetLocaleInfoA(LCID Locale, DWORD LCType, LPSTR lpLCData, int cchData);

#include "datetimeapi.h"
