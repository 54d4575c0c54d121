// Time: tick counts, the performance counter and the time of day, all read from the platform
// clock, and the conversions between FILETIME (100 ns intervals since 1601-01-01 UTC) and
// SYSTEMTIME (calendar fields). The calendar is computed here rather than by the C library,
// so that every date Windows accepts (years 1601 to 30827) converts the same way.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>

#include "errhandlingapi.h"
#include "sysinfoapi.h"
#include "tovex/clock.h"
#include "winerror.h"

using tovex::platform::Clock;

namespace {

// Must match the unit PerformanceTicks returns: callers divide counter differences by this
// frequency to get seconds.
constexpr LONGLONG kPerformanceFrequency = 10'000'000;  // ticks of 100 ns
constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// Days from 1601-01-01 (the FILETIME origin) to 1970-01-01 (the system's).
constexpr std::int64_t kDaysFrom1601To1970 = 134'774;
// 134,774 days of 86,400,000 ms, which is 11,644,473,600,000 ms.
constexpr std::int64_t kMillisecondsFrom1601To1970 = kDaysFrom1601To1970 * kMillisecondsPerDay;
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;
// The largest value that is still positive as a signed 64-bit number; the conversions refuse file
// times above it.
constexpr std::uint64_t kLargestFileTime = 0x7FFFFFFFFFFFFFFFull;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
constexpr std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March here, so that a leap day falls at the very end. January and
    // February therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Rounds towards minus infinity, which plain division does not do for negative years: -1 must
    // give era -1, leaving a year of era of 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // Months from March on have lengths that (153 * m + 2) / 5 sums up. For 1970-01-01 the year is
    // 1969 and m is 10, giving day 306 of the year.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // For 1970-01-01 the era is 4 and the day of the era 135,080: 4 * 146,097 + 135,080 - 719,468
    // = 0, the origin.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// The date of a day counted from 1970-01-01.
constexpr CivilDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days passed so far so that 365 divides evenly into years. The last term
    // matters only on day 146,096, the final leap day of an era: without it the year would come
    // out as 400 instead of 399.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the month formula, counting from March as 0. Day 306 gives (1,530 + 2) / 153 = 10, so
    // January, and then day 306 - 306 + 1 = 1.
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
    return {year, month, day};
}

// The month must be 1 to 12, as it indexes the table. February has 29 days in 2000 but 28 in 1900.
unsigned DaysInMonth(std::int64_t year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::uint64_t FromFileTime(const FILETIME& fileTime) {
    return (static_cast<std::uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
}

FILETIME ToFileTime(std::uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

SYSTEMTIME CalendarFromTicks(std::uint64_t ticks) {
    // SYSTEMTIME holds nothing finer than a millisecond, so the rest is cut off: 19,999 ticks
    // count as 1 ms, and converting back gives 10,000.
    const auto milliseconds = static_cast<std::int64_t>(ticks / kTicksPerMillisecond);
    const std::int64_t daysSince1601 = milliseconds / kMillisecondsPerDay;
    const std::int64_t millisecondOfDay = milliseconds % kMillisecondsPerDay;
    const CivilDate date = CivilFromDays(daysSince1601 - kDaysFrom1601To1970);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(date.year);
    time.wMonth = static_cast<WORD>(date.month);
    time.wDay = static_cast<WORD>(date.day);
    // 1601-01-01 was a Monday; Sunday is 0.
    time.wDayOfWeek = static_cast<WORD>((daysSince1601 + 1) % 7);
    // Each field is cut out of the milliseconds of the day: 45,296,789 gives 12:34:56.789.
    time.wHour = static_cast<WORD>(millisecondOfDay / 3'600'000);
    time.wMinute = static_cast<WORD>(millisecondOfDay / 60'000 % 60);
    time.wSecond = static_cast<WORD>(millisecondOfDay / 1000 % 60);
    time.wMilliseconds = static_cast<WORD>(millisecondOfDay % 1000);
    return time;
}

// The month is tested before DaysInMonth uses it, so this order must stay. wDayOfWeek is not
// looked at, and SystemTimeToFileTime ignores it.
bool IsValidCalendarTime(const SYSTEMTIME& time) {
    return time.wYear >= kFirstYear && time.wYear <= kLastYear && time.wMonth >= 1 &&
           time.wMonth <= 12 && time.wDay >= 1 &&
           time.wDay <= DaysInMonth(time.wYear, time.wMonth) && time.wHour < 24 &&
           time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

// The time of day as ticks since 1601, from milliseconds since 1970.
std::uint64_t TicksFromWallMilliseconds(std::int64_t wallMilliseconds) {
    // The sum is taken while still signed, so instants between 1601 and 1970 come out positive.
    // Wall time 0 becomes 116,444,736,000,000,000 ticks.
    return static_cast<std::uint64_t>(wallMilliseconds + kMillisecondsFrom1601To1970) *
           kTicksPerMillisecond;
}

// The local time zone's offset from UTC, in seconds, at an instant (daylight saving included).
std::int64_t LocalOffsetSeconds(std::int64_t wallMilliseconds) {
    // Reads TZ again, so a changed time zone is seen.
    tzset();
    // Rounds down before 1970 as well: -1 ms belongs to second -1, where plain division would say
    // 0.
    const auto seconds = static_cast<std::time_t>(
        wallMilliseconds >= 0 ? wallMilliseconds / 1000 : (wallMilliseconds - 999) / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return 0;
    // Seconds east of UTC, so callers add it to get local time. A failed lookup above counts as
    // UTC.
    return local.tm_gmtoff;
}

// The platform clock in 100 ns ticks. The clock reads whole milliseconds; the part of the
// current millisecond comes from the real time that has passed since it began.
LONGLONG PerformanceTicks() {
    const std::uint64_t milliseconds = Clock::NowMs();
    // A clock that auto-advances stands still between its steps.
    const auto began = Clock::RealInstant(milliseconds);
    // Real milliseconds times the clock's scale give the progress in the clock's own milliseconds.
    const double elapsed =
        Clock::AutoAdvances()
            ? 0.0
            : std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                      .count() *
                  Clock::Scale();
    // Held below 1 so that the fraction cannot reach into the next millisecond. At 5 ms with 0.25
    // elapsed the result is 50,000 + 2,500 = 52,500 ticks.
    const double fraction = std::clamp(elapsed, 0.0, 0.9999);
    const auto ticks = static_cast<LONGLONG>(milliseconds) * kTicksPerMillisecond +
                       static_cast<LONGLONG>(fraction * kTicksPerMillisecond);
    // Never runs backwards, whatever the clock's scale did between two readings.
    static std::atomic<LONGLONG> latest{0};
    LONGLONG seen = latest.load();
    // Raises the shared maximum unless another thread has already stored as much or more; a failed
    // exchange reloads `seen` and tries again. Afterwards the larger of `seen` and `ticks` is the
    // answer, so two readings may be equal but a later one is not smaller.
    while (seen < ticks && !latest.compare_exchange_weak(seen, ticks)) {
    }
    return std::max(seen, ticks);
}

}  // namespace

DWORD WINAPI GetTickCount(void) {
    // Keeps the low 32 bits, so the count wraps to 0 after 4,294,967,296 ms, about 49.7 days.
    // Intervals across the wrap come out right only with unsigned 32-bit subtraction.
    return static_cast<DWORD>(Clock::NowMs());
}

ULONGLONG WINAPI GetTickCount64(void) {
    return Clock::NowMs();
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    if (lpPerformanceCount == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpPerformanceCount->QuadPart = PerformanceTicks();
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    if (lpFrequency == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpFrequency->QuadPart = kPerformanceFrequency;
    return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    // There is no result to report a failure with, so a null pointer is quietly ignored, as in the
    // two functions below.
    if (lpSystemTimeAsFileTime != nullptr)
        *lpSystemTimeAsFileTime = ToFileTime(TicksFromWallMilliseconds(Clock::WallMs()));
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime != nullptr)
        *lpSystemTime = CalendarFromTicks(TicksFromWallMilliseconds(Clock::WallMs()));
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime == nullptr)
        return;
    // One reading serves both the offset and the sum, so the offset belongs to the very instant
    // that is shown, even around a daylight saving change.
    const std::int64_t wall = Clock::WallMs();
    const std::int64_t local = wall + LocalOffsetSeconds(wall) * 1000;
    *lpSystemTime = CalendarFromTicks(TicksFromWallMilliseconds(local));
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    // The null tests come first because FromFileTime reads through the pointer.
    if (lpFileTime == nullptr || lpSystemTime == nullptr ||
        FromFileTime(*lpFileTime) > kLargestFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpSystemTime = CalendarFromTicks(FromFileTime(*lpFileTime));
    return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
    if (lpSystemTime == nullptr || lpFileTime == nullptr || !IsValidCalendarTime(*lpSystemTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& time = *lpSystemTime;
    const std::int64_t days =
        DaysFromCivil(time.wYear, time.wMonth, time.wDay) + kDaysFrom1601To1970;
    // The check above admits no date before 1601, so the days, and with them the milliseconds, are
    // not negative when cast to unsigned.
    const std::int64_t milliseconds =
        days * kMillisecondsPerDay +
        ((time.wHour * 60 + time.wMinute) * 60 + time.wSecond) * std::int64_t{1000} +
        time.wMilliseconds;
    *lpFileTime = ToFileTime(static_cast<std::uint64_t>(milliseconds) * kTicksPerMillisecond);
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
    if (lpFileTime == nullptr || lpLocalFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t ticks = FromFileTime(*lpFileTime);
    // Uses the offset in force now, not the one at the file's time: a July time converted in
    // winter is shifted by the winter offset.
    const std::int64_t shift = LocalOffsetSeconds(Clock::WallMs()) * 1000 * kTicksPerMillisecond;
    const auto distance = static_cast<std::uint64_t>(shift < 0 ? -shift : shift);
    // Tested before shifting, since unsigned arithmetic would wrap. One hour west of UTC the
    // distance is 36,000,000,000 ticks, so any smaller time is refused.
    const bool outOfRange = ticks > kLargestFileTime || (shift < 0 && ticks < distance) ||
                            (shift > 0 && ticks > kLargestFileTime - distance);
    if (outOfRange) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t local = shift < 0 ? ticks - distance : ticks + distance;
    *lpLocalFileTime = ToFileTime(local);
    return TRUE;
}
