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

// Character types of ANSI text, one WORD per character. CT_CTYPE1 is the one class set
// answered (other sets: FALSE with ERROR_INVALID_FLAGS); every locale reads Windows-1252. With
// cchSrc -1 the text ends at its terminator, whose type is written too. A null text or result,
// or a size of 0 or below -1: FALSE with ERROR_INVALID_PARAMETER.
#define CT_CTYPE1 0x0001u
#define CT_CTYPE2 0x0002u
#define CT_CTYPE3 0x0004u
#define C1_UPPER 0x0001
#define C1_LOWER 0x0002
#define C1_DIGIT 0x0004
#define C1_SPACE 0x0008
#define C1_PUNCT 0x0010
#define C1_CNTRL 0x0020
#define C1_BLANK 0x0040
#define C1_XDIGIT 0x0080
#define C1_ALPHA 0x0100
#define C1_DEFINED 0x0200
WINBASEAPI BOOL WINAPI GetStringTypeA(LCID Locale, DWORD dwInfoType, LPCSTR lpSrcStr, int cchSrc,
                                      LPWORD lpCharType);
WINBASEAPI BOOL WINAPI GetStringTypeExA(LCID Locale, DWORD dwInfoType, LPCSTR lpSrcStr, int cchSrc,
                                        LPWORD lpCharType);

#include "datetimeapi.h"
