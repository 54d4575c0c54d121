// Dates and times as text, in the formats of a locale or in a format picture of the caller's.
#pragma once

#include "windef.h"
#include "winerror.h"
#include "minwinbase.h"
#include "winnls.h"

// Which of the locale's date formats GetDateFormatA uses when no picture is given (at most
// one; none means the short date).
#define DATE_SHORTDATE 0x00000001u
#define DATE_LONGDATE 0x00000002u
#define DATE_USE_ALT_CALENDAR 0x00000004u
#define DATE_YEARMONTH 0x00000008u
#define DATE_LTRREADING 0x00000010u
#define DATE_RTLREADING 0x00000020u
#define DATE_AUTOLAYOUT 0x00000040u
#define DATE_MONTHDAY 0x00000080u

#define TIME_NOMINUTESORSECONDS 0x00000001u
#define TIME_NOSECONDS 0x00000002u
#define TIME_NOTIMEMARKER 0x00000004u
#define TIME_FORCE24HOURFORMAT 0x00000008u

// Locale: LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT, LOCALE_NEUTRAL or 1033, all English
// (United States): short date "M/d/yyyy", long date "dddd, MMMM d, yyyy", year and month
// "MMMM yyyy", month and day "MMMM d", time "h:mm:ss tt" with "AM" and "PM". Another locale
// gives ERROR_INVALID_PARAMETER. There are no user overrides, so LOCALE_NOUSEROVERRIDE changes
// nothing (it may not come with a picture: ERROR_INVALID_FLAGS).
//
// Pictures: d dd ddd dddd (day, day name), M MM MMM MMMM (month), y yy yyyy (year), g gg
// (era) for dates; h hh H HH (12 and 24 hours), m mm, s ss, t tt (marker) for times; text in
// single quotes ('' is one quote) and every other character are copied as they are.
//
// A null SYSTEMTIME means now (the local time of the platform clock); otherwise the date part
// (GetDateFormatA, which works out the day of the week itself) or the time part
// (GetTimeFormatA) must be valid, else ERROR_INVALID_PARAMETER. The result counts the
// terminating zero; a room of 0 asks for that count; too little room gives 0 and
// ERROR_INSUFFICIENT_BUFFER.
//
// GetDateFormatA: a picture together with a date format flag, or two date format flags, give
// ERROR_INVALID_FLAGS; the alternate calendar and the reading-order flags change nothing for
// this locale. GetTimeFormatA: the TIME_* flags apply to the picture too; TIME_NOSECONDS
// (TIME_NOMINUTESORSECONDS, TIME_NOTIMEMARKER) leaves out the seconds (also the minutes, the
// marker), each with the text between it and the field before it (or, for a first field, the
// text after it); TIME_FORCE24HOURFORMAT writes h and hh as H and HH and leaves the marker.
WINBASEAPI int WINAPI GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate,
                                     LPCSTR lpFormat, LPSTR lpDateStr, int cchDate);
WINBASEAPI int WINAPI GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime,
                                     LPCSTR lpFormat, LPSTR lpTimeStr, int cchTime);
