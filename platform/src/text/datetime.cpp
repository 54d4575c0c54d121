// Dates and times as text: GetDateFormatA and GetTimeFormatA in the machine's one locale,
// English (United States), or in a picture of the caller's.
#include <bit>
#include <optional>
#include <string>

#include "text/AnsiBuffer.h"
#include "system/CallFailure.h"
#include "text/DateTimePicture.h"
#include "errhandlingapi.h"
#include "sysinfoapi.h"
#include "winerror.h"
#include "winnls.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;

namespace {

// Both exported functions follow one path: check locale and buffer, check flags, obtain a valid
// SYSTEMTIME, choose the caller's picture or the locale's, format it and copy the result out. The
// first check that fails ends the call with its error. The order matters: LocaleDateFormat assumes
// that at most one format flag is set, and DateTimePicture indexes its name tables with the month
// and the day of the week, which DateOf has made valid.
constexpr LCID kEnglishUnitedStates = 0x0409;

constexpr DWORD kLocaleFlags = LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP;
constexpr DWORD kDateFormatFlags = DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH | DATE_MONTHDAY;
constexpr DWORD kReadingOrderFlags = DATE_LTRREADING | DATE_RTLREADING;
constexpr DWORD kDateFlags =
    kDateFormatFlags | kReadingOrderFlags | DATE_USE_ALT_CALENDAR | DATE_AUTOLAYOUT | kLocaleFlags;
constexpr DWORD kTimeFlags = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER |
                             TIME_FORCE24HOURFORMAT | kLocaleFlags;

// The locale's formats.
constexpr const char* kShortDate = "M/d/yyyy";
constexpr const char* kLongDate = "dddd, MMMM d, yyyy";
constexpr const char* kYearMonth = "MMMM yyyy";
constexpr const char* kMonthDay = "MMMM d";
constexpr const char* kTime = "h:mm:ss tt";

// The default and neutral identifiers all mean English (United States) here; any other locale
// makes the call fail with ERROR_INVALID_PARAMETER.
bool IsMachineLocale(LCID locale) {
    return locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT ||
           locale == LOCALE_NEUTRAL || locale == kEnglishUnitedStates;
}

// ERROR_SUCCESS when the locale and the caller's buffer can be used.
DWORD CheckRequest(LCID locale, LPSTR buffer, int size) {
    // A null buffer is allowed only with size 0, the request for the count, which CopyCountingZero
    // answers before it touches the buffer.
    if (size < 0 || (buffer == nullptr && size != 0) || !IsMachineLocale(locale))
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

// A picture of the caller's leaves no room for a choice among the locale's formats, nor for
// its overrides.
DWORD CheckDateFlags(DWORD flags, bool hasPicture) {
    const DWORD formats = flags & kDateFormatFlags;
    // Counts the format flags set: none is allowed and means the short date, while DATE_SHORTDATE
    // with DATE_LONGDATE counts 2 and is refused.
    const bool conflicting = std::popcount(formats) > 1 ||
                             (flags & kReadingOrderFlags) == kReadingOrderFlags ||
                             (hasPicture && (formats != 0 || (flags & LOCALE_NOUSEROVERRIDE)));
    // The conditional operator binds last, so either an unknown flag or a conflict gives
    // ERROR_INVALID_FLAGS.
    return (flags & ~kDateFlags) != 0 || conflicting ? ERROR_INVALID_FLAGS : ERROR_SUCCESS;
}

DWORD CheckTimeFlags(DWORD flags, bool hasPicture) {
    // Unlike the date formats, the TIME_ flags may accompany a caller's picture, since they act on
    // its fields; only LOCALE_NOUSEROVERRIDE may not.
    const bool conflicting = hasPicture && (flags & LOCALE_NOUSEROVERRIDE);
    return (flags & ~kTimeFlags) != 0 || conflicting ? ERROR_INVALID_FLAGS : ERROR_SUCCESS;
}

const char* LocaleDateFormat(DWORD flags) {
    if (flags & DATE_LONGDATE)
        return kLongDate;
    if (flags & DATE_YEARMONTH)
        return kYearMonth;
    if (flags & DATE_MONTHDAY)
        return kMonthDay;
    // Reached with DATE_SHORTDATE and also when no format flag is set.
    return kShortDate;
}

SYSTEMTIME Now() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

// The date of `given` (now when null) with its day of the week worked out; nothing when the
// date does not exist. The calendar conversion checks it.
std::optional<SYSTEMTIME> DateOf(const SYSTEMTIME* given) {
    SYSTEMTIME date = given != nullptr ? *given : Now();
    // Clears the time so that a bad one, such as hour 99, cannot make a good date fail the
    // conversion.
    date.wHour = date.wMinute = date.wSecond = date.wMilliseconds = 0;
    FILETIME instant{};
    // The first conversion refuses dates such as 30 February and ignores the given day of the
    // week; the second fills in the right one. 4 July 2024 passed with wDayOfWeek 0 comes back
    // with 4, Thursday.
    if (!SystemTimeToFileTime(&date, &instant) || !FileTimeToSystemTime(&instant, &date))
        return std::nullopt;
    return date;
}

// The time of `given` (now when null); nothing when it is no time of day.
std::optional<SYSTEMTIME> TimeOf(const SYSTEMTIME* given) {
    SYSTEMTIME time = given != nullptr ? *given : Now();
    // The conversion needs a whole valid date, so a copy gets a fixed one and only the time fields
    // are judged. A caller may thus leave the date fields zero, while an hour of 24 still fails.
    SYSTEMTIME onSomeDay = time;
    onSomeDay.wYear = 2001;
    onSomeDay.wMonth = 1;
    onSomeDay.wDay = 1;
    FILETIME instant{};
    if (!SystemTimeToFileTime(&onSomeDay, &instant))
        return std::nullopt;
    return time;
}

// TIME_NOMINUTESORSECONDS sets only noMinutes; DateTimePicture drops the seconds along with it.
DateTimePicture::TimeOptions TimeOptionsOf(DWORD flags) {
    DateTimePicture::TimeOptions options;
    options.noMinutes = (flags & TIME_NOMINUTESORSECONDS) != 0;
    options.noSeconds = (flags & TIME_NOSECONDS) != 0;
    options.noMarker = (flags & TIME_NOTIMEMARKER) != 0;
    options.force24Hours = (flags & TIME_FORCE24HOURFORMAT) != 0;
    return options;
}

}  // namespace

// For 4 July 2024 with no flags and no picture the text is "7/4/2024": the result is 9, the zero
// included, and a buffer of 8 fails with ERROR_INSUFFICIENT_BUFFER. The body is a function try
// block, so the handler after it also covers the building of the strings.
int WINAPI GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat,
                          LPSTR lpDateStr, int cchDate) try {
    if (DWORD error = CheckRequest(Locale, lpDateStr, cchDate); error != ERROR_SUCCESS)
        return FailWith<int>(error);
    if (DWORD error = CheckDateFlags(dwFlags, lpFormat != nullptr); error != ERROR_SUCCESS)
        return FailWith<int>(error);
    const auto date = DateOf(lpDate);
    if (!date)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    const char* picture = lpFormat != nullptr ? lpFormat : LocaleDateFormat(dwFlags);
    return AnsiBuffer::CopyCountingZero(DateTimePicture::Date(picture, *date), lpDateStr, cchDate);
}
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)

int WINAPI GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat,
                          LPSTR lpTimeStr, int cchTime) try {
    if (DWORD error = CheckRequest(Locale, lpTimeStr, cchTime); error != ERROR_SUCCESS)
        return FailWith<int>(error);
    if (DWORD error = CheckTimeFlags(dwFlags, lpFormat != nullptr); error != ERROR_SUCCESS)
        return FailWith<int>(error);
    const auto time = TimeOf(lpTime);
    if (!time)
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    // The options apply to either picture. At 14:05:09, kTime with 24 hours forced and no marker
    // gives "14:05:09", without the space that stood before the marker.
    const char* picture = lpFormat != nullptr ? lpFormat : kTime;
    return AnsiBuffer::CopyCountingZero(
        DateTimePicture::Time(picture, *time, TimeOptionsOf(dwFlags)), lpTimeStr, cchTime);
}
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)
