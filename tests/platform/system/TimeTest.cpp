// Time: the tick count and performance counter follow the platform clock (and the tick count
// wraps at 2^32 with unsigned differences still right); the time of day is the clock's wall
// time, in UTC or in the local time zone; FILETIME and SYSTEMTIME convert both ways for every
// date Windows accepts, and refuse the others.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cstdint>

#include "support/TemporaryMachine.h"
#include "tovex/clock.h"
#include "tovex/wait_testing.h"
#include "windows.h"

using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;

namespace {

class Time : public tovex::test::MachineTest {};

std::uint64_t Ticks(const FILETIME& time) {
    return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

FILETIME FileTime(std::uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

constexpr std::uint64_t kTicksPerMillisecond = 10000;
constexpr std::uint64_t kTicksPerHour = 3600ull * 1000 * kTicksPerMillisecond;
// 1970-01-01 as ticks since 1601-01-01.
constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;

TEST_F(Time, TickCountWrapsAtTwoToTheThirtyTwoWithDifferencesStillRight) {
    AutoAdvancingClock clock;  // only Advance moves time
    // Move the clock to 100 ms before the 32-bit tick count wraps.
    const DWORD now = GetTickCount();
    Clock::Advance(static_cast<DWORD>(0xFFFFFFFFu - now - 99u));
    const DWORD before = GetTickCount();
    const ULONGLONG before64 = GetTickCount64();
    ASSERT_EQ(before, 0xFFFFFFFFu - 99u);

    Clock::Advance(250);
    const DWORD after = GetTickCount();
    const ULONGLONG after64 = GetTickCount64();
    EXPECT_LT(after, before);  // it wrapped
    EXPECT_EQ(after - before, 250u);
    // The 64-bit count goes on past 2^32; its low half is the 32-bit count.
    EXPECT_GT(after64, 0xFFFFFFFFull);
    EXPECT_EQ(after64 - before64, 250u);
    EXPECT_EQ(static_cast<DWORD>(after64), after);
}

TEST_F(Time, PerformanceCounterRunsAtTenMegahertzOnThePlatformClock) {
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 10'000'000);

    LARGE_INTEGER second{};
    {
        AutoAdvancingClock clock;  // only Advance moves time
        LARGE_INTEGER first{};
        ASSERT_TRUE(QueryPerformanceCounter(&first));
        Clock::Advance(1500);
        ASSERT_TRUE(QueryPerformanceCounter(&second));
        EXPECT_EQ(second.QuadPart - first.QuadPart, 1500 * 10'000);
    }

    // Running again: never backwards, and finer than a millisecond.
    LARGE_INTEGER previous = second;
    bool sawSubMillisecondStep = false;
    for (int reading = 0; reading < 10000; ++reading) {
        LARGE_INTEGER current{};
        QueryPerformanceCounter(&current);
        ASSERT_GE(current.QuadPart, previous.QuadPart);
        const LONGLONG step = current.QuadPart - previous.QuadPart;
        sawSubMillisecondStep |= step > 0 && step < 10'000;
        previous = current;
    }
    EXPECT_TRUE(sawSubMillisecondStep);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

TEST_F(Time, SystemTimeIsTheClocksWallTime) {
    const std::int64_t wallBefore = Clock::WallMs();
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const std::int64_t wallAfter = Clock::WallMs();
    const auto milliseconds =
        static_cast<std::int64_t>((Ticks(now) - kUnixEpoch) / kTicksPerMillisecond);
    EXPECT_GE(milliseconds, wallBefore);
    EXPECT_LE(milliseconds, wallAfter);

    // A day forward on the clock is a day forward in the calendar.
    SYSTEMTIME today{};
    GetSystemTime(&today);
    Clock::Advance(24 * 3600 * 1000);
    SYSTEMTIME tomorrow{};
    GetSystemTime(&tomorrow);
    FILETIME todayTime{};
    FILETIME tomorrowTime{};
    ASSERT_TRUE(SystemTimeToFileTime(&today, &todayTime));
    ASSERT_TRUE(SystemTimeToFileTime(&tomorrow, &tomorrowTime));
    const std::uint64_t day = 24 * kTicksPerHour;
    EXPECT_GE(Ticks(tomorrowTime) - Ticks(todayTime), day);
    EXPECT_LT(Ticks(tomorrowTime) - Ticks(todayTime), day + 1000 * kTicksPerMillisecond);
    EXPECT_EQ(tomorrow.wDayOfWeek, (today.wDayOfWeek + 1) % 7);
}

TEST_F(Time, LocalTimeFollowsTheTimeZone) {
    struct Zone {
        const char* tz;  // POSIX notation: the offset is west of Greenwich
        std::int64_t offsetMinutes;
    };
    const Zone zones[] = {{"UTC0", 0}, {"EST+5", -300}, {"MSK-3", 180}, {"IST-5:30", 330}};
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.tz);
        SetEnvironment("TZ", zone.tz);
        const std::int64_t offset =
            zone.offsetMinutes * 60 * 1000 * static_cast<std::int64_t>(kTicksPerMillisecond);

        const FILETIME utc = FileTime(kUnixEpoch + 1000 * kTicksPerHour);
        FILETIME local{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(static_cast<std::int64_t>(Ticks(local) - Ticks(utc)), offset);

        SYSTEMTIME localNow{};
        SYSTEMTIME utcNow{};
        GetLocalTime(&localNow);
        GetSystemTime(&utcNow);
        FILETIME localTime{};
        FILETIME utcTime{};
        ASSERT_TRUE(SystemTimeToFileTime(&localNow, &localTime));
        ASSERT_TRUE(SystemTimeToFileTime(&utcNow, &utcTime));
        const auto difference = static_cast<std::int64_t>(Ticks(localTime) - Ticks(utcTime));
        EXPECT_LE(std::llabs(difference - offset),
                  static_cast<std::int64_t>(1000 * kTicksPerMillisecond));
    }
    ::unsetenv("TZ");
    tzset();
}

struct CalendarCase {
    std::uint64_t ticks;
    SYSTEMTIME time;  // year, month, day of week (0 Sunday), day, hour, minute, second, ms
};

// Dates worked out independently of the code under test.
const CalendarCase kCalendar[] = {
    {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
    {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
    {94405176000000000ull, {1900, 2, 3, 28, 6, 0, 0, 0}},
    {125963012967890000ull, {2000, 2, 2, 29, 12, 34, 56, 789}},
    {137919572480000000ull, {2038, 1, 2, 19, 3, 14, 8, 0}},
    {157521023999990000ull, {2100, 3, 1, 1, 23, 59, 59, 999}},
    {2650467743999990000ull, {9999, 12, 5, 31, 23, 59, 59, 999}},
};

bool SameTime(const SYSTEMTIME& left, const SYSTEMTIME& right) {
    return left.wYear == right.wYear && left.wMonth == right.wMonth &&
           left.wDayOfWeek == right.wDayOfWeek && left.wDay == right.wDay &&
           left.wHour == right.wHour && left.wMinute == right.wMinute &&
           left.wSecond == right.wSecond && left.wMilliseconds == right.wMilliseconds;
}

TEST_F(Time, FileTimesAndCalendarTimesConvertBothWays) {
    for (const CalendarCase& c : kCalendar) {
        SCOPED_TRACE(c.ticks);
        const FILETIME file = FileTime(c.ticks);
        SYSTEMTIME calendar{};
        ASSERT_TRUE(FileTimeToSystemTime(&file, &calendar));
        EXPECT_TRUE(SameTime(calendar, c.time))
            << calendar.wYear << '-' << calendar.wMonth << '-' << calendar.wDay << ' '
            << calendar.wHour << ':' << calendar.wMinute << ':' << calendar.wSecond << '.'
            << calendar.wMilliseconds << " day " << calendar.wDayOfWeek;
        FILETIME back{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &back));
        EXPECT_EQ(Ticks(back), c.ticks);
    }
}

TEST_F(Time, LargestFileTimeIsTheLastDateWindowsShows) {
    const FILETIME largest = FileTime(0x7FFFFFFFFFFFFFFFull);
    SYSTEMTIME calendar{};
    ASSERT_TRUE(FileTimeToSystemTime(&largest, &calendar));
    EXPECT_TRUE(SameTime(calendar, SYSTEMTIME{30828, 9, 4, 14, 2, 48, 5, 477}));

    const FILETIME beyond = FileTime(0x8000000000000000ull);
    SetLastError(0);
    EXPECT_FALSE(FileTimeToSystemTime(&beyond, &calendar));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    FILETIME local{};
    EXPECT_FALSE(FileTimeToLocalFileTime(&beyond, &local));
}

TEST_F(Time, CalendarTimesOutsideTheirRangesAreRefused) {
    const SYSTEMTIME invalid[] = {
        {1600, 12, 0, 31, 0, 0, 0, 0},   // before 1601
        {30828, 1, 0, 1, 0, 0, 0, 0},    // after 30827
        {2024, 0, 0, 1, 0, 0, 0, 0},     // month 0
        {2024, 13, 0, 1, 0, 0, 0, 0},    // month 13
        {2024, 4, 0, 31, 0, 0, 0, 0},    // April 31st
        {2100, 2, 0, 29, 0, 0, 0, 0},    // 2100 is no leap year
        {2024, 1, 0, 0, 0, 0, 0, 0},     // day 0
        {2024, 1, 0, 1, 24, 0, 0, 0},    // hour 24
        {2024, 1, 0, 1, 0, 60, 0, 0},    // minute 60
        {2024, 1, 0, 1, 0, 0, 60, 0},    // second 60
        {2024, 1, 0, 1, 0, 0, 0, 1000},  // millisecond 1000
    };
    for (const SYSTEMTIME& time : invalid) {
        SCOPED_TRACE(testing::Message() << time.wYear << '-' << time.wMonth << '-' << time.wDay);
        FILETIME file{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&time, &file));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // 2024 is a leap year; the day of the week given is not looked at.
    const SYSTEMTIME leapDay{2024, 2, 6, 29, 0, 0, 0, 0};
    FILETIME file{};
    EXPECT_TRUE(SystemTimeToFileTime(&leapDay, &file));
}

}  // namespace
