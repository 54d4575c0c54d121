// Windows-1252 and UTF-8.
#include "text/AnsiCodePage.h"

#include <algorithm>
#include <array>

namespace tovex::platform {
namespace {

// Bytes 0x80 to 0x9F; the rest of the upper half equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Capital and small letters outside the plain Latin-1 pattern.
struct LetterPair {
    char32_t upper;
    char32_t lower;
};
// These pairs lie at no common distance from each other, so they are looked up. The small y with
// diaeresis is Latin-1 (0xFF) but its capital is not: subtracting 0x20 would give 0xDF, the sharp
// s.
constexpr std::array<LetterPair, 4> kExtraLetters = {{
    {0x0160, 0x0161},  // S caron
    {0x0152, 0x0153},  // ligature OE
    {0x017D, 0x017E},  // Z caron
    {0x0178, 0x00FF},  // Y diaeresis
}};

// 0xF7 is the division sign, not a letter, and 0xFF is left to kExtraLetters.
bool IsLatin1Small(char32_t c) {
    return c >= 0xE0 && c <= 0xFE && c != 0xF7;
}

// 0xD7 is the multiplication sign. The range stops before 0xDF, the sharp s, whose capital the
// code page lacks, so that it stays unchanged in both directions.
bool IsLatin1Capital(char32_t c) {
    return c >= 0xC0 && c <= 0xDE && c != 0xD7;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

using ByteTable = std::array<unsigned char, 256>;

// The case mapping of every byte, worked out once: names are compared often (every registry
// and profile lookup).
ByteTable MappedBytes(char32_t (*mapping)(char32_t)) {
    ByteTable table{};
    // The counter is wider than a byte because an unsigned char would wrap from 255 to 0 and the
    // loop would not end.
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        const auto original = static_cast<unsigned char>(byte);
        const char32_t mapped = mapping(AnsiCodePage::ToUnicode(original));
        // Goes from byte to code point, maps the case there and comes back: 0x9A is U+0161, its
        // capital U+0160, which is byte 0x8A. Should a mapped character have no byte, the original
        // byte stays.
        table[byte] = AnsiCodePage::FromUnicode(mapped).value_or(original);
    }
    return table;
}

const ByteTable& CapitalBytes() {
    // Filled on the first call and only read afterwards, so the returned reference stays valid for
    // callers to index.
    static const ByteTable table = MappedBytes(AnsiCodePage::UpperCase);
    return table;
}

const ByteTable& SmallBytes() {
    static const ByteTable table = MappedBytes(AnsiCodePage::LowerCase);
    return table;
}

char Capital(char byte) {
    // The cast to unsigned char must come before indexing: where char is signed, a byte from 0x80
    // up would be negative and fall outside the table.
    return static_cast<char>(CapitalBytes()[static_cast<unsigned char>(byte)]);
}

}  // namespace

char32_t AnsiCodePage::ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

std::optional<unsigned char> AnsiCodePage::FromUnicode(char32_t codePoint) {
    // Code points 0x80 to 0x9F are kept off this short way because most of those bytes hold other
    // characters. The table decides: U+0081 is found at index 1 and gives 0x81, U+20AC gives 0x80,
    // but U+0080 is not in the table and gives nothing.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<unsigned char>(codePoint);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == codePoint)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

char32_t AnsiCodePage::UpperCase(char32_t c) {
    if (c >= 'a' && c <= 'z')
        return c - 0x20;
    if (IsLatin1Small(c))
        return c - 0x20;
    for (const LetterPair& pair : kExtraLetters) {
        if (pair.lower == c)
            return pair.upper;
    }
    return c;
}

char32_t AnsiCodePage::LowerCase(char32_t c) {
    if (c >= 'A' && c <= 'Z')
        return c + 0x20;
    if (IsLatin1Capital(c))
        return c + 0x20;
    for (const LetterPair& pair : kExtraLetters) {
        if (pair.upper == c)
            return pair.lower;
    }
    return c;
}

unsigned char AnsiCodePage::UpperCaseByte(unsigned char byte) {
    return CapitalBytes()[byte];
}

unsigned char AnsiCodePage::LowerCaseByte(unsigned char byte) {
    return SmallBytes()[byte];
}

std::string AnsiCodePage::CapitalForm(std::string_view name) {
    std::string capitals(name);
    for (char& byte : capitals)
        byte = Capital(byte);
    return capitals;
}

bool AnsiCodePage::EqualIgnoringCase(std::string_view left, std::string_view right) {
    // The sizes must be compared first, since std::equal reads as many bytes from right as left
    // has. Case mapping turns one byte into one byte, so names of different sizes cannot match.
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [](char a, char b) { return Capital(a) == Capital(b); });
}

std::string AnsiCodePage::ToUtf8(std::string_view ansi) {
    std::string text;
    // Only a lower bound: bytes from 0x80 up take two or three bytes in UTF-8, and the string
    // grows as needed.
    text.reserve(ansi.size());
    for (char byte : ansi)
        Utf8::Append(text, ToUnicode(static_cast<unsigned char>(byte)));
    return text;
}

std::string AnsiCodePage::FromUtf8(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    size_t position = 0;
    while (position < utf8.size()) {
        const auto codePoint = Utf8::Decode(utf8, position);
        // An ill-formed stretch and a character without an ANSI byte end the same way, as a single
        // '?'. Decode moves on by at least one byte even when it fails, so the loop ends.
        const auto byte = codePoint ? FromUnicode(*codePoint) : std::nullopt;
        text.push_back(static_cast<char>(byte.value_or('?')));
    }
    return text;
}

std::optional<char32_t> Utf8::Decode(std::string_view text, size_t& position) {
    // The position must be inside the text on entry, as it is read unchecked. It moves past the
    // lead byte at once, which guarantees progress whatever follows.
    const auto lead = static_cast<unsigned char>(text[position++]);
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t codePoint = 0;
    // The lowest and highest allowed second byte exclude overlong forms, surrogates and
    // values beyond U+10FFFF with the lead byte alone.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the failure
    // below, as do stray continuation bytes and leads above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        // After 0xE0 a second byte below 0xA0 would encode a value under U+0800, which fits in two
        // bytes. After 0xED one above 0x9F would give a surrogate: ED A0 80 would be U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        // After 0xF0 a second byte below 0x90 would mean a value under U+10000; after 0xF4 one
        // above 0x8F would pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return std::nullopt;
    }
    for (int i = 1; i < length; ++i) {
        if (position >= text.size())
            return std::nullopt;
        const auto byte = static_cast<unsigned char>(text[position]);
        const bool allowed = i == 1 ? (byte >= low && byte <= high) : IsContinuation(byte);
        // The position stays on the refused byte, which the next call reads as a lead of its own:
        // E2 41 gives nothing once, then 'A'.
        if (!allowed)
            return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC grows from 0x2 to 0x82 to 0x20AC, the
        // euro sign.
        codePoint = (codePoint << 6) | (byte & 0x3F);
        ++position;
    }
    return codePoint;
}

// Picks the shortest form by the size of the value, so U+00E9 becomes C3 A9. The value is not
// checked: Decode reads the result back only if it is at most U+10FFFF and no surrogate.
void Utf8::Append(std::string& text, char32_t c) {
    if (c < 0x80) {
        text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xF0 | (c >> 18)));
        text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool Utf8::EqualIgnoringCase(std::string_view left, std::string_view right) {
    // Besides being quick, this is what makes an ill-formed name equal to itself, since the loop
    // below refuses whatever it cannot decode.
    if (left == right)
        return true;
    size_t l = 0;
    size_t r = 0;
    while (l < left.size() && r < right.size()) {
        const auto a = Decode(left, l);
        const auto b = Decode(right, r);
        if (!a || !b)
            return false;
        // Only letters that UpperCase knows fold; a Greek capital and its small letter, for
        // instance, count as different.
        if (AnsiCodePage::UpperCase(*a) != AnsiCodePage::UpperCase(*b))
            return false;
    }
    // The loop stops when either name ends, so both must be used up; otherwise a name would equal
    // its own beginning.
    return l == left.size() && r == right.size();
}

}  // namespace tovex::platform
