// The machine's ANSI code page, Windows-1252, and the UTF-8 that host file names use. Both
// the text conversion functions and the path mapping (Windows names are ANSI, host names
// UTF-8) build on these, and so does every comparison of names without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovex::platform {

class AnsiCodePage {
public:
    // The code point of one ANSI byte. The five bytes Windows-1252 leaves undefined (0x81,
    // 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same value, as on
    // Windows, so every byte survives a round trip.
    static char32_t ToUnicode(unsigned char byte);
    // The ANSI byte of a code point, or nothing when the code page has no such character.
    static std::optional<unsigned char> FromUnicode(char32_t codePoint);

    // Simple case mapping of the letters the code page holds; other characters unchanged.
    static char32_t UpperCase(char32_t codePoint);
    static char32_t LowerCase(char32_t codePoint);
    static unsigned char UpperCaseByte(unsigned char byte);
    static unsigned char LowerCaseByte(unsigned char byte);

    // Names as Windows compares them, without regard to case (registry keys and values,
    // profile sections and keys, environment variables, module, class, window and message
    // names): two ANSI names are the same when their capital forms are equal, so ASCII and
    // accented letters fold and every other byte stays.
    static std::string CapitalForm(std::string_view name);  // a key for maps of names
    static bool EqualIgnoringCase(std::string_view left, std::string_view right);

    // ANSI text to UTF-8, and back with '?' for characters the code page lacks.
    static std::string ToUtf8(std::string_view ansi);
    static std::string FromUtf8(std::string_view utf8);
};

class Utf8 {
public:
    static constexpr char32_t kReplacement = 0xFFFD;
    // Decodes the code point at `position` and moves past it. An ill-formed sequence (stray
    // continuation, overlong form, surrogate, beyond U+10FFFF, cut short) gives nothing and
    // moves past its longest well-formed start, so each bad stretch counts once.
    static std::optional<char32_t> Decode(std::string_view text, size_t& position);
    static void Append(std::string& text, char32_t codePoint);
    // True when the two UTF-8 names are equal after case mapping (Windows names are
    // case-insensitive). Ill-formed names only equal themselves byte for byte.
    static bool EqualIgnoringCase(std::string_view left, std::string_view right);
};

}  // namespace tovex::platform
