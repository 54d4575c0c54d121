// Text services: conversion between the ANSI code page (Windows-1252), UTF-8 and UTF-16 with
// Windows' size and error conventions; the ANSI string helpers; wsprintfA; the system's
// error texts from FormatMessageA; and environment variables that name Windows folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "FileTestMachine.h"

namespace {

// Checks the Windows text calls against fixed tables of inputs and results. ToWide and FromWide
// wrap the two conversion calls, asking for the size first and then converting, and the conversion
// tests combine them into round trips; SystemText and Variable do the same service for error texts
// and environment variables. Tests of refusals set the last error to 0, make the call, and then
// check both its return value and the error it left. Output buffers are often prefilled, so that
// writes past the end can be seen.
std::u16string ToWide(UINT codePage, const std::string& text, DWORD flags = 0) {
    // Room 0 only asks for the size. The length is passed explicitly, so no terminating zero is
    // counted, and a refused input returns 0 and ends up as an empty string.
    const int size = MultiByteToWideChar(codePage, flags, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(size), u'\0');
    if (size > 0) {
        // The conversion must fill exactly the size announced by the query; otherwise the string
        // would keep stray zeros at its end.
        EXPECT_EQ(MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                      wide.data(), size),
                  size);
    }
    return wide;
}

std::string FromWide(UINT codePage, const std::u16string& text, BOOL* usedDefault = nullptr,
                     const char* defaultCharacter = nullptr) {
    // Both calls get the same default character and flag, since these decide the result. For UTF-8
    // they have to stay null, because that code page refuses them.
    const int size = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, defaultCharacter, usedDefault);
    std::string narrow(static_cast<size_t>(size), '\0');
    if (size > 0) {
        EXPECT_EQ(WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                      narrow.data(), size, defaultCharacter, usedDefault),
                  size);
    }
    return narrow;
}

TEST(TextConversion, AnsiCodePageIsWindows1252) {
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    // Windows-1252 differs from Latin-1 between 0x80 and 0x9F: 0x80 is the euro sign U+20AC. The
    // unassigned bytes 0x81 and 0x9D become the control characters of the same number, and from
    // 0xA0 on byte and character are equal again.
    const Case cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160},
        {0x8C, 0x0152}, {0x92, 0x2019}, {0x99, 0x2122}, {0x9D, 0x009D},
        {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::string ansi(1, static_cast<char>(c.byte));
        EXPECT_EQ(ToWide(CP_ACP, ansi), std::u16string(1, c.character));
        // Starting from TRUE shows that the call itself clears the flag.
        BOOL usedDefault = TRUE;
        EXPECT_EQ(FromWide(CP_ACP, std::u16string(1, c.character), &usedDefault), ansi);
        EXPECT_FALSE(usedDefault);
    }
}

TEST(TextConversion, EveryAnsiByteSurvivesTheRoundTrip) {
    std::string all;
    // The counter is an int because an unsigned char could not reach 256 and the loop would not
    // end. Zero is left out; the other 255 values are covered.
    for (int byte = 1; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    // Three ways of naming the same code page, which must all behave alike.
    for (UINT codePage : {static_cast<UINT>(CP_ACP), static_cast<UINT>(CP_THREAD_ACP), 1252u}) {
        SCOPED_TRACE(codePage);
        BOOL usedDefault = TRUE;
        EXPECT_EQ(FromWide(codePage, ToWide(codePage, all), &usedDefault), all);
        EXPECT_FALSE(usedDefault);
    }
    // Through UTF-8 and back as well.
    const std::string utf8 = FromWide(CP_UTF8, ToWide(CP_ACP, all));
    // The bytes from 0x80 up take two or three bytes in UTF-8, so this also covers sizes that
    // change on the way.
    EXPECT_EQ(FromWide(CP_ACP, ToWide(CP_UTF8, utf8)), all);
}

TEST(TextConversion, CharactersOutsideTheCodePageBecomeTheDefault) {
    // The flag starts as FALSE here, so the TRUE expected below must come from the call.
    BOOL usedDefault = FALSE;
    // U+0100 is an A with a macron; it becomes the default character and not the similar plain A.
    EXPECT_EQ(FromWide(CP_ACP, u"a\u0100b\u4E2D", &usedDefault), "a?b?");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(FromWide(CP_ACP, u"x\U0001D11Ey", &usedDefault, "#"), "x#y");  // one for the pair
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(FromWide(CP_ACP, std::u16string(u"\xD800z")), "?z");  // a lone surrogate
}

TEST(TextConversion, Utf8WithSurrogatePairsAndBadSequences) {
    EXPECT_EQ(ToWide(CP_UTF8, "\xE2\x82\xAC"), u"\u20AC");
    EXPECT_EQ(ToWide(CP_UTF8, "\xF0\x9D\x84\x9E"), u"\U0001D11E");
    EXPECT_EQ(FromWide(CP_UTF8, u"\U0001D11E"), "\xF0\x9D\x84\x9E");
    struct Case {
        std::string bad;
        std::u16string replaced;
    };
    // One U+FFFD stands for each part that cannot continue: E2 82 is a good beginning cut short
    // and gives one, while in F4 90 80 80 the 90 may not follow F4, so each of the four bytes is
    // replaced alone. The first literal is split because a hex escape would otherwise take the b
    // as another digit.
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xE2\x82", u"\uFFFD"},                            // cut short
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bad));
        EXPECT_EQ(ToWide(CP_UTF8, c.bad), c.replaced);
        // Eight units are more than any row needs, so a result of 0 comes from the bad bytes and
        // not from a lack of room.
        WCHAR out[8];
        SetLastError(0);
        // The same input that was repaired above is refused as a whole once MB_ERR_INVALID_CHARS
        // is given.
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bad.data(),
                                      static_cast<int>(c.bad.size()), out, 8),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
    // EF BF BD is U+FFFD in UTF-8: a surrogate without its partner is replaced, not encoded as it
    // stands.
    EXPECT_EQ(FromWide(CP_UTF8, std::u16string(u"\xDC00")), "\xEF\xBF\xBD");
    char out[8];
    const WCHAR lone[] = {0xD800, 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, 1, out, 8, nullptr, nullptr),
              0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(TextConversion, SizesTerminatorsAndBadArguments) {
    // -1 converts the terminating zero too; room 0 asks for the size.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    WCHAR wide[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
    // The euro sign takes three bytes in UTF-8, and the terminating zero makes four.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u20AC", -1, nullptr, 0, nullptr, nullptr), 4);
    SetLastError(0);
    // Three units would hold the letters but not the zero that -1 asks for, so the call fails
    // instead of leaving the text unterminated.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    char narrow[2];
    // With an explicit length no zero is added, yet three bytes still do not fit into two.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    BOOL used = FALSE;
    // Each row carries its whole call as a function, because the two conversions take different
    // arguments. The lambdas refer to the buffers above, which live until the loop is done.
    struct Case {
        const char* what;
        std::function<int()> call;
        DWORD error;
    };
    const Case cases[] = {
        {"no input length", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 4); },
         ERROR_INVALID_PARAMETER},
        {"no input", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 1, wide, 4); },
         ERROR_INVALID_PARAMETER},
        {"negative room", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 1, wide, -1); },
         ERROR_INVALID_PARAMETER},
        {"unknown code page", [&] { return MultiByteToWideChar(437, 0, "a", 1, wide, 4); },
         ERROR_INVALID_PARAMETER},
        {"flags UTF-8 refuses",
         [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4); },
         ERROR_INVALID_FLAGS},
        {"default character with UTF-8",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 2, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"used-default flag with UTF-8",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 2, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {"room without buffer",
         [&] { return WideCharToMultiByte(CP_ACP, 0, u"a", 1, nullptr, 2, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(AnsiStrings, ComparisonsKnowTheLettersOfTheCodePage) {
    struct Case {
        const char* left;
        const char* right;
        int ignoringCase;
        int withCase;
    };
    // For "a-c" and "ab" the hyphen is passed over first, and ac comes after ab, hence 1. For
    // "a-b" and "ab" nothing else differs, so the hyphen decides and the text that has it comes
    // later.
    const Case cases[] = {
        {"Scanner", "scanner", 0, 1},  // equal but for case: the small letter first
        {"apple", "Banana", -1, -1},   // letters alphabetically, not by byte value
        {"abc", "abcd", -1, -1},
        {"caf\xE9", "CAF\xC9", 0, -1},  // é and É
        {"\x9A", "\x8A", 0, -1},        // š and Š
        {"b", "a", 1, 1},
        {"", "", 0, 0},
        // Windows' word sort: punctuation before digits before letters; the hyphen and the
        // apostrophe count only where the texts are otherwise equal.
        {"_", "a", -1, -1},
        {"1", "a", -1, -1},
        {"_", "1", -1, -1},
        {"co-op", "coop", 1, 1},
        {"a-b", "ab", 1, 1},
        {"a-c", "ab", 1, 1},
        {"can't", "cant", 1, 1},
        {"Co-op", "co-op", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " / " << c.right);
        // The results are compared exactly, so any negative or positive number will not do; it
        // must be -1, 0 or 1.
        EXPECT_EQ(lstrcmpiA(c.left, c.right), c.ignoringCase);
        EXPECT_EQ(lstrcmpA(c.left, c.right), c.withCase);
        // Swapping the texts must turn the sign around, or sorting with this function would depend
        // on the order of its arguments.
        EXPECT_EQ(lstrcmpA(c.right, c.left), -c.withCase);
    }
    // A null pointer is accepted and sorts before a text; two null pointers are equal.
    EXPECT_EQ(lstrcmpiA(nullptr, "a"), -1);
    EXPECT_EQ(lstrcmpA("a", nullptr), 1);
    EXPECT_EQ(lstrcmpA(nullptr, nullptr), 0);
}

TEST(AnsiStrings, CopiesAlwaysEndWithAZero) {
    struct Case {
        const char* source;
        int room;
        const char* copied;
    };
    // The room includes the terminating zero: room 4 leaves three letters of "scanner", and room 1
    // leaves the empty text.
    const Case cases[] = {
        {"scanner", 8, "scanner"},
        {"scanner", 4, "sca"},
        {"scanner", 1, ""},
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        char buffer[16];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(lstrcpynA(buffer, c.source, c.room), buffer);
        EXPECT_STREQ(buffer, c.copied);
        // For "sca" the zero is at index 3, so index 4 must still be X. The row with the empty
        // source also shows that spare room is not padded with zeros, as strncpy would do.
        EXPECT_EQ(buffer[std::strlen(c.copied) + 1], 'X');  // nothing written past the zero
    }
    // With room 0 there is no place even for the zero: the buffer is returned unchanged, the one
    // case here in which no terminator is written.
    char untouched[2] = {'X', 'X'};
    EXPECT_EQ(lstrcpynA(untouched, "abc", 0), untouched);
    EXPECT_EQ(untouched[0], 'X');

    char text[16] = "Tovex";
    EXPECT_EQ(lstrcatA(text, ".pxn"), text);
    EXPECT_STREQ(text, "Tovex.pxn");
    EXPECT_EQ(lstrlenA(text), 9);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrcpyA(text, "QorV"), text);
    EXPECT_STREQ(text, "QorV");
    // A missing destination is reported by a null result instead of a crash.
    EXPECT_EQ(lstrcpyA(nullptr, "x"), nullptr);
}

TEST(AnsiStrings, CaseConversionAndCharacterSteps) {
    // An array, since the calls change the text in place. Among its letters, 0xFF has its capital
    // at 0x9F, not 0x20 lower as 0xE9 has, so subtracting a fixed distance would be wrong.
    char text[] = "caf\xE9 \x9A\xFF Mix1";
    EXPECT_EQ(CharUpperA(text), text);
    EXPECT_STREQ(text, "CAF\xC9 \x8A\x9F MIX1");
    EXPECT_EQ(CharLowerA(text), text);
    EXPECT_STREQ(text, "caf\xE9 \x9A\xFF mix1");

    // A "pointer" below 64 KiB is a single character.
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(CharUpperA(reinterpret_cast<LPSTR>(UINT_PTR{'q'}))),
              UINT_PTR{'Q'});
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(CharLowerA(reinterpret_cast<LPSTR>(UINT_PTR{0xC9}))),
              UINT_PTR{0xE9});

    const char word[] = "ab";
    EXPECT_EQ(CharNextA(word), word + 1);
    EXPECT_EQ(CharNextA(word + 2), word + 2);  // stays on the terminating zero
    // The start of the text is passed along so that the step back can stop there, as the next line
    // checks.
    EXPECT_EQ(CharPrevA(word, word + 2), word + 1);
    EXPECT_EQ(CharPrevA(word, word), word);
}

TEST(Formatting, WsprintfConversions) {
    struct Case {
        const char* expected;
        std::function<int(char*)> format;
    };
    const LONG negative = -42;
    // Read as a signed number this would print -1, so the row shows that %lu is unsigned.
    const DWORD large = 0xFFFFFFFFu;
    // Width counts the sign, so %04d turns -7 into "-007", while a precision counts digits or
    // characters: %.3u gives "007" and %.3s gives "Tov". %ls, %S and %C take wide arguments and
    // write them in the ANSI code page, where the euro sign is the byte 0x80.
    const Case cases[] = {
        {"-42", [&](char* out) { return wsprintfA(out, "%ld", negative); }},
        {"4294967295", [&](char* out) { return wsprintfA(out, "%lu", large); }},
        {"[   7]", [](char* out) { return wsprintfA(out, "[%4d]", 7); }},
        {"[7   ]", [](char* out) { return wsprintfA(out, "[%-4d]", 7); }},
        {"0042", [](char* out) { return wsprintfA(out, "%04ld", LONG{42}); }},
        {"-007", [](char* out) { return wsprintfA(out, "%04d", -7); }},
        {"ff FF 0xff 0XFF",
         [](char* out) { return wsprintfA(out, "%x %X %#x %#X", 255, 255, 255, 255); }},
        {"007", [](char* out) { return wsprintfA(out, "%.3u", 7u); }},
        {"Tovex.pxn 300 dpi",
         [](char* out) { return wsprintfA(out, "%s %d dpi", "Tovex.pxn", 300); }},
        {"Tov|  Tovex", [](char* out) { return wsprintfA(out, "%.3s|%7s", "Tovex", "Tovex"); }},
        {"(null)",
         [](char* out) { return wsprintfA(out, "%s", static_cast<const char*>(nullptr)); }},
        {"wide \x80 A",
         [](char* out) { return wsprintfA(out, "%ls %S %C", u"wide", u"\u20AC", u'A'); }},
        {"c=x 100%", [](char* out) { return wsprintfA(out, "c=%c 100%%", 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Large enough for the longest output wsprintfA makes, 1023 characters and a zero.
        char out[1024];
        // The returned count leaves out the terminating zero, unlike that of the date and
        // conversion functions.
        EXPECT_EQ(c.format(out), static_cast<int>(std::strlen(c.expected)));
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(Formatting, OutputStopsAt1023Characters) {
    const std::string longText(2000, 'z');
    // The buffer is far larger than the limit, so the cut must come from wsprintfA itself, which
    // is not told any size.
    std::vector<char> out(4096, 'X');
    // The arguments add up to 2004 characters, so the limit falls inside the first one and nothing
    // of "tail" appears.
    EXPECT_EQ(wsprintfA(out.data(), "%s%s", longText.c_str(), "tail"), 1023);
    EXPECT_EQ(std::string(out.data()), std::string(1023, 'z'));
    // The zero is at index 1023, so index 1024 is the first byte that must stay untouched.
    EXPECT_EQ(out[1024], 'X');
}

// The length returned does not count the zero. On failure it is 0, so the result is an empty
// string and the unset buffer is not read.
std::string SystemText(DWORD error, DWORD flags = 0) {
    char buffer[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | flags, nullptr, error, 0,
                                        buffer, sizeof buffer, nullptr);
    return std::string(buffer, length);
}

// The wrapped number sits in the low 16 bits of an HRESULT: 0x80070005 ends in 0005, which is
// ERROR_ACCESS_DENIED.
TEST(SystemMessages, TextsOfTheErrorNumbers) {
    EXPECT_EQ(SystemText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED), "Access is denied.\r\n");
    EXPECT_EQ(
        SystemText(ERROR_SHARING_VIOLATION),
        "The process cannot access the file because it is being used by another process.\r\n");
    // An HRESULT that wraps an error number has the error's text.
    EXPECT_EQ(SystemText(0x80070005u), SystemText(ERROR_ACCESS_DENIED));
    // A line width asks for the text without its line break; inserts stay as they are.
    EXPECT_EQ(SystemText(ERROR_ACCESS_DENIED, FORMAT_MESSAGE_MAX_WIDTH_MASK), "Access is denied.");
    // The text contains the insert %1 and no arguments are given, so it has to come back as it is
    // written.
    EXPECT_EQ(SystemText(ERROR_BAD_EXE_FORMAT, FORMAT_MESSAGE_IGNORE_INSERTS),
              "%1 is not a valid Win32 application.\r\n");
}

TEST(SystemMessages, EveryErrorNumberOfTheSystemHasAText) {
    // The error numbers as the header defines them.
    const std::string header =
        std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/")) +
        "/platform/include/winerror.h";
    // The path is derived from where this source file was compiled, so the test needs the source
    // tree to be present when it runs.
    std::ifstream file(header);
    ASSERT_TRUE(file.good()) << header;
    // Matches only definitions written as a decimal number with an L directly behind it; other
    // lines of the header are skipped.
    const std::regex definition(R"(#define (ERROR_\w+) (\d+)L)");
    int checked = 0;
    for (std::string line; std::getline(file, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, definition))
            continue;
        SCOPED_TRACE(match[1].str());
        const std::string text = SystemText(static_cast<DWORD>(std::stoul(match[2].str())));
        // The ending checked next is three characters long, so a longer text is one that says
        // something before it.
        EXPECT_GT(text.size(), 3u);
        EXPECT_TRUE(text.ends_with(".\r\n"));
        ++checked;
    }
    // Guards against an empty pass: if the pattern stopped matching the header, the loop would
    // check nothing and still succeed.
    EXPECT_GT(checked, 50);
}

TEST(SystemMessages, AllocatedBufferAndFailures) {
    LPSTR allocated = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // hence the cast. The call stores its own allocation there, and the size of 0 is then a
    // minimum, not the room available.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, ERROR_INVALID_PARAMETER, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
        reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::string(allocated, length), "The parameter is incorrect.\r\n");
    // The caller owns the allocated text and must release it with LocalFree, which returns null on
    // success.
    EXPECT_EQ(LocalFree(allocated), nullptr);

    struct Case {
        const char* what;
        DWORD flags;
        DWORD id;
        DWORD language;
        DWORD size;
        DWORD error;
    };
    const Case cases[] = {
        {"unknown number", FORMAT_MESSAGE_FROM_SYSTEM, 0x12345, 0, 256, ERROR_MR_MID_NOT_FOUND},
        {"buffer too small", FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, 0, 5,
         ERROR_INSUFFICIENT_BUFFER},
        {"other language", FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, 0x040C, 256,
         ERROR_RESOURCE_LANG_NOT_FOUND},
        {"not from the system", FORMAT_MESSAGE_FROM_STRING, 0, 0, 256, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[256];
        SetLastError(0);
        // A source string is passed in every row, so the row with FORMAT_MESSAGE_FROM_STRING is
        // refused for its flag and not for a missing text.
        EXPECT_EQ(FormatMessageA(c.flags, "text", c.id, c.language, buffer, c.size, nullptr), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // English in any of its variants is there.
    char buffer[256];
    EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED,
                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buffer, 256, nullptr),
              0u);
}

class Environment : public filestest::FileTestMachine {};

// When the value fits, the call returns its length without the zero; when it does not, it returns
// the size needed. A result below MAX_PATH is therefore a complete value. A variable that is not
// set gives an empty string, the same as an empty one.
std::string Variable(const char* name) {
    char buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA(name, buffer, MAX_PATH);
    return length < MAX_PATH ? std::string(buffer, length) : std::string("(too long)");
}

TEST_F(Environment, FolderVariablesNameTheMachinesFolders) {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    // The path from GetTempPathA ends in a backslash, which TEMP and TMP do not have.
    const std::string tempFolder(temp, length - 1);  // without the trailing backslash
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    struct Case {
        const char* name;
        std::string value;
    };
    // The names are spelled in mixed case on purpose: lookup must ignore case for the folder
    // variables too.
    const Case cases[] = {
        {"TEMP", tempFolder},
        {"tmp", tempFolder},
        {"windir", windows},
        {"SYSTEMROOT", windows},
        {"ProgramData", "C:\\ProgramData"},
        {"SystemDrive", "C:"},
        {"ProgramFiles", "C:\\Program Files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Variable(c.name), c.value);
    }
    EXPECT_TRUE(Variable("APPDATA").ends_with("\\AppData\\Roaming"));
    // The user's name depends on the machine, so the expected folder is put together from
    // USERNAME.
    EXPECT_EQ(Variable("USERPROFILE"), "C:\\Users\\" + Variable("USERNAME"));
}

TEST_F(Environment, OtherVariablesComeFromTheHostWithWindowsSizes) {
    ::setenv("TOVEX_FILES_TEST_VARIABLE", "value-1", 1);
    EXPECT_EQ(Variable("TOVEX_FILES_TEST_VARIABLE"), "value-1");
    EXPECT_EQ(Variable("tovex_files_test_variable"), "value-1");  // names ignore case
    char small[4];
    // The value does not fit into four bytes, so the size needed is returned: seven characters and
    // the zero make 8.
    EXPECT_EQ(GetEnvironmentVariableA("TOVEX_FILES_TEST_VARIABLE", small, sizeof small), 8u);
    ::unsetenv("TOVEX_FILES_TEST_VARIABLE");
    SetLastError(0);
    // The variable was found a moment ago and is gone after unsetenv, so each call has to look at
    // the host's present environment and not at a copy.
    EXPECT_EQ(GetEnvironmentVariableA("TOVEX_FILES_TEST_VARIABLE", small, sizeof small), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

}  // namespace

namespace {

// Neither the ANSI code page (Windows-1252) nor UTF-8 has double-byte characters; code pages
// the machine does not have are refused.
TEST(CodePages, NoByteLeadsADoubleByteCharacter) {
    for (unsigned byte = 0; byte < 256; ++byte) {
        SetLastError(0);
        EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(byte))) << byte;
        for (UINT codePage : {UINT{CP_ACP}, UINT{CP_THREAD_ACP}, 1252u, UINT{CP_UTF8}})
            EXPECT_FALSE(IsDBCSLeadByteEx(codePage, static_cast<BYTE>(byte))) << codePage;
        // FALSE is the answer both for "no lead byte" and for a refused code page; only the
        // untouched error shows that these code pages were accepted.
        EXPECT_EQ(GetLastError(), 0u);
    }
    // 0x81 does begin a double-byte character in code pages 932 and 936, so FALSE here is a
    // refusal, as the error confirms.
    for (UINT unknown : {932u, 936u, 437u}) {
        SetLastError(0);
        EXPECT_FALSE(IsDBCSLeadByteEx(unknown, 0x81));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << unknown;
    }
}

// The first class set: what each kind of Windows-1252 character is, a text up to and with its
// terminator, and the calls refused.
TEST(CharacterTypes, FirstClassSetOfTheCodePage) {
    struct Case {
        char character;
        WORD type;
    };
    constexpr WORD defined = C1_DEFINED;
    // Some classes overlap: a digit is a hexadecimal digit as well, and a tab is space, blank and
    // control at once, whereas a line feed is no blank. The euro sign has no class beyond being
    // defined.
    const Case cases[] = {
        {'a', defined | C1_LOWER | C1_ALPHA | C1_XDIGIT},
        {'Z', defined | C1_UPPER | C1_ALPHA},
        {'\xE9', defined | C1_LOWER | C1_ALPHA},  // e acute
        {'\xC9', defined | C1_UPPER | C1_ALPHA},  // E acute
        {'\xDF', defined | C1_LOWER | C1_ALPHA},  // sharp s
        {'7', defined | C1_DIGIT | C1_XDIGIT},
        {' ', defined | C1_SPACE | C1_BLANK},
        {'\t', defined | C1_SPACE | C1_BLANK | C1_CNTRL},
        {'\n', defined | C1_SPACE | C1_CNTRL},
        {'\x01', defined | C1_CNTRL},
        {'\x7F', defined | C1_CNTRL},
        {'\xA0', defined | C1_SPACE | C1_BLANK},  // no-break space
        {'!', defined | C1_PUNCT},
        {'\x80', defined},                        // the euro sign
        {'\xB2', defined | C1_DIGIT | C1_PUNCT},  // superscript two
        {'\xAD', defined | C1_CNTRL | C1_PUNCT},  // soft hyphen
    };
    for (const Case& c : cases) {
        WORD type = 0;
        // The text is a single character without a zero behind it, so the length of 1 must be
        // respected.
        ASSERT_TRUE(GetStringTypeA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, &c.character, 1, &type));
        // Going through unsigned char prints a byte such as 0xE9 as 233 and not as a negative
        // number.
        EXPECT_EQ(type, c.type) << static_cast<int>(static_cast<unsigned char>(c.character));
    }
    // Three entries for "a ": the letter, the space and the terminating zero, which a length of -1
    // includes. The filler shows whether the last one was written.
    WORD ended[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    ASSERT_TRUE(GetStringTypeExA(LOCALE_USER_DEFAULT, CT_CTYPE1, "a ", -1, ended));
    EXPECT_EQ(ended[2], defined | C1_CNTRL);

    WORD unused = 0;
    // Only -1 has the special meaning of "up to the zero"; another negative length is refused, and
    // so is 0.
    for (int size : {0, -2}) {
        SetLastError(0);
        EXPECT_FALSE(GetStringTypeA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, "a", size, &unused));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << size;
    }
    SetLastError(0);
    EXPECT_FALSE(GetStringTypeA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, nullptr, 1, &unused));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    // Another class set is refused as a bad flag, not as a bad parameter.
    EXPECT_FALSE(GetStringTypeA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE3, "a", 1, &unused));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

}  // namespace
