// Text cases: conversions between the ANSI code page, UTF-8 and UTF-16 with their sizes and
// errors, string comparison in Windows' word order, case changes of the code page's letters,
// bounded copies and wsprintf's formats.
#include "Win32Cases.h"

namespace {

// Runs Windows' text functions on fixed inputs and reports counts, errors and raw bytes. The cases
// share no changing state: buffers are local, and where an error code is reported it is zeroed
// before the call and read straight after. Hex makes buffers visible as two lower-case digits a
// byte, or "-" for no bytes, so that unprintable results and terminators can be compared as text.
// It goes through memory in order, so a UTF-16 unit shows its low byte first: 0x20AC appears as
// ac20.
std::string Hex(const void* data, int size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < size; ++i) {
        const auto byte = static_cast<const unsigned char*>(data)[i];
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text.empty() ? "-" : text;
}

std::string AnsiToWide() {
    const char text[] = "a\xE9\x80";  // a, e acute, the euro sign in code page 1252
    // No buffer and a size of 0 ask only for the length. The -1 makes the terminator part of the
    // text, so three characters need 4 units.
    const int needed = MultiByteToWideChar(1252, 0, text, -1, nullptr, 0);
    WCHAR wide[8] = {};
    const int converted = MultiByteToWideChar(1252, 0, text, -1, wide, 8);
    SetLastError(0);
    // Four units do not fit into two, so this returns 0 and sets ERROR_INSUFFICIENT_BUFFER.
    const int small = MultiByteToWideChar(1252, 0, text, -1, wide, 2);
    const DWORD smallError = GetLastError();
    return Answer("needed", needed, "converted", converted, "units",
                  Hex(wide, static_cast<int>(sizeof(WCHAR)) * converted), "small", small, "error",
                  smallError);
}

std::string WideToAnsi() {
    // The last character has no place in code page 1252. It comes out as the default character, a
    // question mark, and sets the defaulted flag; the three before it become 41, e9 and 80.
    const WCHAR wide[] = {0x41, 0xE9, 0x20AC, 0x4E2D, 0};
    char text[8] = {};
    BOOL defaulted = FALSE;
    const int converted =
        WideCharToMultiByte(1252, 0, wide, -1, text, sizeof text, nullptr, &defaulted);
    return Answer("converted", converted, "bytes", Hex(text, converted), "defaulted", defaulted);
}

std::string Utf8() {
    // Two bytes for e acute and three for the euro sign. With the terminator that is 3 units one
    // way and 6 bytes back.
    const char text[] = "\xC3\xA9\xE2\x82\xAC";
    WCHAR wide[4] = {};
    const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 4);
    char back[8] = {};
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, sizeof back, nullptr, nullptr);
    // 0xC3 opens a two-byte sequence, but the terminator follows it, so the sequence is cut short.
    const char broken[] = "a\xC3";
    SetLastError(0);
    const int strict = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, broken, -1, wide, 4);
    const DWORD strictError = GetLastError();
    // Without the strict flag the broken byte is replaced instead of refused. The replacement
    // lands in wide[1], behind the "a", which is where the answer reads it.
    const int lenient = MultiByteToWideChar(CP_UTF8, 0, broken, -1, wide, 4);
    return Answer("units", units, "bytes", bytes, "same", Hex(back, bytes - 1) == Hex(text, 5),
                  "strict", strict, "error", strictError, "lenient", lenient, "replacement",
                  Hex(wide + 1, static_cast<int>(sizeof(WCHAR))));
}

// The sign of a comparison: -1, 0 or 1.
int Sign(int value) {
    // Only the sign of a comparison is promised, so the size of the number must not reach the
    // answer.
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

std::string Comparisons() {
    std::string signs;
    // Several pairs differ between word order and byte order: "Z" is 0x5A and "a" is 0x61, yet
    // word order puts "a" first. Hyphens weigh very little there, which the last two pairs try.
    const char* const pairs[][2] = {{"a", "B"}, {"abc", "ABC"}, {"a", "a"},
                                    {"Z", "a"}, {"ab", "a"},    {"_", "a"},
                                    {"1", "a"}, {"a-b", "ab"},  {"co-op", "coop"}};
    for (const auto& pair : pairs)
        signs += std::to_string(Sign(lstrcmpA(pair[0], pair[1]))) + "/" +
                 std::to_string(Sign(lstrcmpiA(pair[0], pair[1]))) + ",";
    return Answer("signs", signs);
}

std::string CaseChanges() {
    // In code page 1252 the capital of 0xE9 is 0xC9, 0x20 lower, but that of 0xFF is 0x9F, so
    // simple arithmetic on the byte would miss it.
    char upper[] = "abc\xE9\xFF xyz";
    CharUpperA(upper);
    char lower[] = "ABC\xC9 XYZ";
    CharLowerA(lower);
    return Answer("upper", Hex(upper, static_cast<int>(sizeof upper) - 1), "lower",
                  Hex(lower, static_cast<int>(sizeof lower) - 1));
}

std::string BoundedCopies() {
    char buffer[8] = "#######";
    // The count includes the terminator, so 3 leaves room for "he" only.
    lstrcpynA(buffer, "hello", 3);
    // Copied out because the next call writes over the same buffer.
    const std::string three = buffer;
    lstrcpynA(buffer, "hi", 8);
    return Answer("three", three, "whole", buffer, "length", lstrlenA("hello"), "null_length",
                  lstrlenA(nullptr));
}

std::string Formats() {
    char text[256] = {};
    // wsprintfA is not told the size of the buffer, so the arguments must keep the result well
    // below 256 characters. Widths are tried on both sides; %08lX turns 0xABCD into 0000ABCD.
    const int length =
        wsprintfA(text, "%d|%u|%x|%X|%5d|%-5d|%05d|%ld|%lu|%s|%c|%%|%hs|%08lX|%i", -42, 42u,
                  0xBEEFu, 0xBEEFu, 7, 7, -7, static_cast<LONG>(-9), static_cast<DWORD>(9), "str",
                  'c', "narrow", static_cast<DWORD>(0xABCDu), 5);
    return Answer("length", length, "text", text);
}

std::string FormatsLimits() {
    char text[64] = {};
    // The ends of the 32-bit ranges: the first argument prints as -2147483648, and the two
    // unsigned ones both as 4294967295, since a DWORD has 32 bits.
    const int length = wsprintfA(text, "%d|%u|%lu|%ld", static_cast<int>(0x80000000u), 0xFFFFFFFFu,
                                 static_cast<DWORD>(0xFFFFFFFFu), static_cast<LONG>(0x7FFFFFFF));
    return Answer("length", length, "text", text);
}

// The first class set of every character of the code page but the terminator, then a text up
// to and with its terminator.
std::string CharacterTypes() {
    // Holds the codes 1 to 255 with no terminator, so the length is passed explicitly. The class
    // of code c ends up in types[c - 1]; that of "A", 65, in types[64].
    char text[255];
    for (int i = 0; i < 255; ++i)
        text[i] = static_cast<char>(i + 1);
    WORD types[255] = {};
    const BOOL typed = GetStringTypeA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, text,
                                      static_cast<int>(sizeof text), types);
    std::string classes;
    for (WORD type : types)
        classes += std::to_string(type) + ",";
    // With -1 the terminator is classified too: "a", the space and the terminator fill places 0 to
    // 2, and place 2 is reported.
    WORD ended[4] = {};
    const BOOL terminated = GetStringTypeA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, "a ", -1, ended);
    return Answer("typed", typed, "classes", classes, "terminated", terminated, "last",
                  std::to_string(ended[2]));
}

}  // namespace

std::vector<Win32Case> TextCases() {
    return {
        {"text.ansi_to_wide", AnsiToWide},
        {"text.wide_to_ansi", WideToAnsi},
        {"text.utf8", Utf8},
        {"text.comparisons", Comparisons},
        {"text.case_changes", CaseChanges},
        {"text.bounded_copies", BoundedCopies},
        {"text.formats", Formats},
        {"text.formats_limits", FormatsLimits},
        {"text.character_types", CharacterTypes},
    };
}
