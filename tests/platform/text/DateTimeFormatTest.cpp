// Dates and times as text: the formats of the machine's locale (English, United States) and
// the caller's pictures, the TIME_* flags, the size query and the short buffer, refused
// locales, flags, dates and times, and "now" read from the platform clock.
#include <gtest/gtest.h>

#include <string>

#include "support/TemporaryMachine.h"
#include "tovex/clock.h"
#include "windows.h"

using tovex::platform::Clock;

namespace {

// Checks the texts GetDateFormatA and GetTimeFormatA produce. Most tests build a SYSTEMTIME with
// At and pass it through DateText or TimeText, which reduce a call to one string, the written text
// or "error <n>", so tables can compare success and refusal alike. The size test calls both
// functions directly, because it needs the raw count and an untouched buffer. The last test passes
// no SYSTEMTIME, compares the result with GetLocalTime, moves the platform clock and compares
// again.
class DateTimeFormat : public tovex::test::MachineTest {};

// The explicit identifier stands in the date table beside the LOCALE_* constants, so naming the
// locale outright must give the same kind of English text as asking for a default.
constexpr LCID kEnglishUnitedStates = 0x0409;

// The day of the week is left wrong on purpose: the date functions work it out.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
              WORD milliseconds = 0) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    // 6 is Saturday, yet the table expects "Tuesday, March 5, 2024", so a function that trusted
    // this field would fail.
    time.wDayOfWeek = 6;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = milliseconds;
    return time;
}

// What GetDateFormatA writes; "error <n>" when it fails.
std::string DateText(LCID locale, DWORD flags, const SYSTEMTIME* date, const char* picture) {
    char text[128];
    const int count = GetDateFormatA(locale, flags, date, picture, text, sizeof text);
    // 0 can only mean failure, since even an empty text counts its terminating zero as 1. The
    // error is read before anything else can change it.
    if (count == 0)
        return "error " + std::to_string(GetLastError());
    // The count includes the terminating zero: "3/5/2024" has 8 characters and returns 9.
    EXPECT_EQ(static_cast<size_t>(count), std::string(text).size() + 1);
    return text;
}

// Works as DateText does, for GetTimeFormatA: a null picture asks for the locale's format, and a
// null time for the present moment.
std::string TimeText(LCID locale, DWORD flags, const SYSTEMTIME* time, const char* picture) {
    char text[128];
    const int count = GetTimeFormatA(locale, flags, time, picture, text, sizeof text);
    if (count == 0)
        return "error " + std::to_string(GetLastError());
    EXPECT_EQ(static_cast<size_t>(count), std::string(text).size() + 1);
    return text;
}

TEST_F(DateTimeFormat, DatesInTheLocaleFormatsAndInPictures) {
    // Month and day have one digit each, so padding shows: M gives 3 and MM gives 03.
    const SYSTEMTIME tuesday = At(2024, 3, 5, 14, 7, 9);
    // The year ends in 09 to tell y (9) from yy (09), while month and day have two digits that M
    // and d must not shorten.
    const SYSTEMTIME newYearsEve = At(2009, 12, 31);
    struct Case {
        LCID locale;
        DWORD flags;
        const SYSTEMTIME* date;
        const char* picture;
        const char* expected;
    };
    // A quoted part is copied as it stands, a doubled quote inside it gives one apostrophe, and a
    // quote left open runs to the end of the picture, so its d stays a letter.
    const Case cases[] = {
        {LOCALE_USER_DEFAULT, 0, &tuesday, nullptr, "3/5/2024"},
        {LOCALE_USER_DEFAULT, DATE_SHORTDATE, &tuesday, nullptr, "3/5/2024"},
        {LOCALE_USER_DEFAULT, DATE_SHORTDATE | LOCALE_NOUSEROVERRIDE, &tuesday, nullptr,
         "3/5/2024"},
        {LOCALE_SYSTEM_DEFAULT, DATE_LONGDATE, &tuesday, nullptr, "Tuesday, March 5, 2024"},
        {kEnglishUnitedStates, DATE_YEARMONTH, &tuesday, nullptr, "March 2024"},
        {LOCALE_NEUTRAL, DATE_MONTHDAY, &tuesday, nullptr, "March 5"},
        {LOCALE_USER_DEFAULT, DATE_LONGDATE, &newYearsEve, nullptr, "Thursday, December 31, 2009"},
        {LOCALE_USER_DEFAULT, 0, &tuesday, "yyyy'-'MM'-'dd", "2024-03-05"},
        {LOCALE_USER_DEFAULT, 0, &tuesday, "yyyy-MM-dd", "2024-03-05"},
        {LOCALE_USER_DEFAULT, 0, &tuesday, "ddd dd MMM yy gg", "Tue 05 Mar 24 A.D."},
        {LOCALE_USER_DEFAULT, 0, &newYearsEve, "y yy yyyy M d", "9 09 2009 12 31"},
        {LOCALE_USER_DEFAULT, 0, &tuesday, "'It''s' dddd", "It's Tuesday"},
        {LOCALE_USER_DEFAULT, 0, &tuesday, "hh:mm d", "hh:mm 5"},  // time fields stay text
        {LOCALE_USER_DEFAULT, 0, &tuesday, "yyyy 'unclosed d", "2024 unclosed d"},
        {LOCALE_USER_DEFAULT, DATE_LTRREADING, &tuesday, nullptr, "3/5/2024"},
    };
    for (const Case& test : cases) {
        // Rows without a picture have nothing to show in the trace, so their expected text names
        // them.
        SCOPED_TRACE(test.picture != nullptr ? test.picture : test.expected);
        EXPECT_EQ(DateText(test.locale, test.flags, test.date, test.picture), test.expected);
    }
}

TEST_F(DateTimeFormat, TimesInTheLocaleFormatAndInPicturesWithTheTimeFlags) {
    // Hour 14 separates the clocks (h gives 2, HH gives 14), and the one-digit minute and second
    // show the padding.
    const SYSTEMTIME afternoon = At(2024, 3, 5, 14, 7, 9, 123);
    const SYSTEMTIME morning = At(2024, 3, 5, 9, 5, 3);
    // Hours 0 and 12 are both written as 12 on the twelve-hour clock; only the marker tells them
    // apart, which a plain hour % 12 would get wrong by writing 0.
    const SYSTEMTIME midnight = At(2024, 3, 5, 0, 0, 0);
    const SYSTEMTIME noon = At(2024, 3, 5, 12, 0, 0);
    struct Case {
        DWORD flags;
        const SYSTEMTIME* time;
        const char* picture;
        const char* expected;
    };
    // A field dropped by a flag takes its separator along: HH':'mm':'ss without seconds ends at
    // "14:07", and "tt h:mm" without the marker starts at the 2, with no blank. Forcing 24 hours
    // does not remove the marker; that takes TIME_NOTIMEMARKER as well.
    const Case cases[] = {
        {0, &afternoon, nullptr, "2:07:09 PM"},
        {LOCALE_NOUSEROVERRIDE, &afternoon, nullptr, "2:07:09 PM"},
        {0, &morning, nullptr, "9:05:03 AM"},
        {0, &midnight, nullptr, "12:00:00 AM"},
        {0, &noon, nullptr, "12:00:00 PM"},
        {TIME_NOSECONDS, &afternoon, nullptr, "2:07 PM"},
        {TIME_NOMINUTESORSECONDS, &afternoon, nullptr, "2 PM"},
        {TIME_NOTIMEMARKER, &afternoon, nullptr, "2:07:09"},
        {TIME_FORCE24HOURFORMAT, &afternoon, nullptr, "14:07:09 PM"},
        {TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, &afternoon, nullptr, "14:07:09"},
        {0, &afternoon, "HH':'mm':'ss", "14:07:09"},
        {TIME_NOSECONDS, &afternoon, "HH':'mm':'ss", "14:07"},
        {0, &morning, "hh h H t tt", "09 9 9 A AM"},
        {TIME_NOTIMEMARKER, &afternoon, "tt h:mm", "2:07"},
        {0, &afternoon, "yyyy HH 'o''clock'", "yyyy 14 o'clock"},  // date fields stay text
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.picture != nullptr ? test.picture : test.expected);
        EXPECT_EQ(TimeText(LOCALE_USER_DEFAULT, test.flags, test.time, test.picture),
                  test.expected);
    }
}

TEST_F(DateTimeFormat, RefusesLocalesFlagsDatesAndTimesItCannotWrite) {
    const SYSTEMTIME good = At(2024, 3, 5, 14, 7, 9);
    const SYSTEMTIME february30 = At(2024, 2, 30);
    const SYSTEMTIME month13 = At(2024, 13, 1);
    const SYSTEMTIME year1600 = At(1600, 1, 1);
    const SYSTEMTIME hour24 = At(2024, 3, 5, 24, 0, 0);
    const SYSTEMTIME minute60 = At(2024, 3, 5, 1, 60, 0);
    const SYSTEMTIME millisecond1000 = At(2024, 3, 5, 1, 0, 0, 1000);
    // This and the next value are wrong in one half only. Each function checks just the half it
    // writes, so the time of February 30 is still "10:00:00 AM".
    const SYSTEMTIME badDateGoodTime = At(2024, 2, 30, 10, 0, 0);
    const SYSTEMTIME goodDateBadTime = At(2024, 3, 5, 25, 0, 0);
    const std::string invalidParameter = "error " + std::to_string(ERROR_INVALID_PARAMETER);
    const std::string invalidFlags = "error " + std::to_string(ERROR_INVALID_FLAGS);
    // The results are computed while the table is being built, so the loop below only compares
    // strings.
    struct Case {
        const char* what;
        std::string result;
        std::string expected;
    };
    // Two kinds of refusal are kept apart: a bad locale, date or time is an invalid parameter,
    // while flags that are unknown, contradict each other or do not go with a picture are invalid
    // flags.
    const Case cases[] = {
        {"German locale", DateText(0x0407, 0, &good, nullptr), invalidParameter},
        {"German locale, time", TimeText(0x0407, 0, &good, nullptr), invalidParameter},
        {"February 30", DateText(LOCALE_USER_DEFAULT, 0, &february30, nullptr), invalidParameter},
        {"month 13", DateText(LOCALE_USER_DEFAULT, 0, &month13, nullptr), invalidParameter},
        {"year 1600", DateText(LOCALE_USER_DEFAULT, 0, &year1600, nullptr), invalidParameter},
        {"hour 24", TimeText(LOCALE_USER_DEFAULT, 0, &hour24, nullptr), invalidParameter},
        {"minute 60", TimeText(LOCALE_USER_DEFAULT, 0, &minute60, nullptr), invalidParameter},
        {"1000 ms", TimeText(LOCALE_USER_DEFAULT, 0, &millisecond1000, nullptr), invalidParameter},
        {"time of a bad date", TimeText(LOCALE_USER_DEFAULT, 0, &badDateGoodTime, nullptr),
         "10:00:00 AM"},
        {"date of a bad time", DateText(LOCALE_USER_DEFAULT, 0, &goodDateBadTime, nullptr),
         "3/5/2024"},
        {"two date formats",
         DateText(LOCALE_USER_DEFAULT, DATE_SHORTDATE | DATE_LONGDATE, &good, nullptr),
         invalidFlags},
        {"picture and date format", DateText(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &good, "yyyy"),
         invalidFlags},
        {"picture without overrides",
         DateText(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &good, "yyyy"), invalidFlags},
        {"time picture without overrides",
         TimeText(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &good, "HH"), invalidFlags},
        {"both reading orders",
         DateText(LOCALE_USER_DEFAULT, DATE_LTRREADING | DATE_RTLREADING, &good, nullptr),
         invalidFlags},
        {"unknown date flag", DateText(LOCALE_USER_DEFAULT, 0x100, &good, nullptr), invalidFlags},
        {"unknown time flag", TimeText(LOCALE_USER_DEFAULT, 0x10, &good, nullptr), invalidFlags},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.result, test.expected) << test.what;

    char text[16];
    // Clearing the error first makes sure that the code checked afterwards was set by this call.
    SetLastError(0);
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &good, nullptr, text, -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    // A null buffer is accepted only together with room 0, as the size query; with room 16 it is
    // an error.
    EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &good, nullptr, nullptr, 16), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(DateTimeFormat, ZeroRoomAsksForTheSizeAndTooLittleRoomIsRefused) {
    const SYSTEMTIME time = At(2024, 3, 5, 14, 7, 9);
    using Format = int (*)(LCID, DWORD, const SYSTEMTIME*, LPCSTR, LPSTR, int);
    // Both functions have the same signature, so one loop can hold them to the same size rules.
    const struct {
        Format format;
        const char* expected;
    } functions[] = {{GetDateFormatA, "3/5/2024"}, {GetTimeFormatA, "2:07:09 PM"}};
    for (const auto& function : functions) {
        SCOPED_TRACE(function.expected);
        // Room for the text and its zero: 9 for the date and 11 for the time.
        const int needed = static_cast<int>(std::string(function.expected).size() + 1);
        EXPECT_EQ(function.format(LOCALE_USER_DEFAULT, 0, &time, nullptr, nullptr, 0), needed);

        char text[32];
        // The filler makes any write by the refused call visible.
        std::fill(std::begin(text), std::end(text), 'x');
        SetLastError(0);
        // One byte short means that only the terminating zero lacks room; that is refused too, not
        // cut off.
        EXPECT_EQ(function.format(LOCALE_USER_DEFAULT, 0, &time, nullptr, text, needed - 1), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_EQ(text[0], 'x');  // nothing written

        // Exactly the size that the query returned is enough, and the call returns that same
        // number.
        EXPECT_EQ(function.format(LOCALE_USER_DEFAULT, 0, &time, nullptr, text, needed), needed);
        EXPECT_STREQ(text, function.expected);
    }
}

// The date and time written for no SYSTEMTIME, and those of GetLocalTime at the same moment
// (read again when the minute turned in between).
void ExpectNowIsTheLocalTime(const char* datePicture, const char* timePicture) {
    // A minute may turn during an attempt, but hardly in three short ones running; the limit keeps
    // the loop from going on forever.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SYSTEMTIME before{};
        GetLocalTime(&before);
        const std::string date = DateText(LOCALE_USER_DEFAULT, 0, nullptr, datePicture);
        const std::string time = TimeText(LOCALE_USER_DEFAULT, 0, nullptr, timePicture);
        SYSTEMTIME after{};
        GetLocalTime(&after);
        // Equal day and minute on both sides mean that the texts in between belong to that minute.
        // Seconds may differ, so the pictures passed in must not show anything finer than minutes.
        if (before.wDay != after.wDay || before.wMinute != after.wMinute)
            continue;
        // Formatting the captured time with the same picture gives the expected text, so no date
        // has to be written into the test.
        EXPECT_EQ(date, DateText(LOCALE_USER_DEFAULT, 0, &before, datePicture));
        EXPECT_EQ(time, TimeText(LOCALE_USER_DEFAULT, 0, &before, timePicture));
        return;
    }
    ADD_FAILURE() << "the clock kept turning";
}

TEST_F(DateTimeFormat, NoTimeGivenMeansNowOnThePlatformClock) {
    const char* datePicture = "yyyy'-'MM'-'dd";
    const std::string today = DateText(LOCALE_USER_DEFAULT, 0, nullptr, datePicture);
    ExpectNowIsTheLocalTime(datePicture, "HH':'mm");

    // Only the platform clock moves, and the text moves with it.
    Clock::Advance(40ull * 24 * 3600 * 1000);
    // Forty days are longer than any month, so the month changes along with the date. This shows
    // only that the text moved; the call below checks that it moved to the right moment.
    EXPECT_NE(DateText(LOCALE_USER_DEFAULT, 0, nullptr, datePicture), today);
    ExpectNowIsTheLocalTime(datePicture, "HH':'mm");
}

}  // namespace
