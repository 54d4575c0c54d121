// Class identifiers as text, in the one braced form the registry uses.
#include "com/GuidText.h"

#include <cstdio>

namespace tovex::platform {

namespace {

// Converts a GUID to its braced registry text and back. GuidText prints the fields in one fixed
// layout; ParseGuidText first checks the length, braces and dashes, then walks a shared position
// through the groups with HexField, which takes each digit through HexDigit. A character that is
// no hex digit comes back as an empty optional and ends the parse with no GUID.
std::optional<unsigned> HexDigit(char digit) {
    if (digit >= '0' && digit <= '9')
        return static_cast<unsigned>(digit - '0');
    if (digit >= 'a' && digit <= 'f')
        return static_cast<unsigned>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F')
        return static_cast<unsigned>(digit - 'A' + 10);
    return std::nullopt;
}

// Reads `count` hex digits from `text` at `position` (and moves past them).
std::optional<std::uint64_t> HexField(std::string_view text, size_t& position, size_t count) {
    std::uint64_t value = 0;
    // Each digit shifts the earlier ones up four bits: "1F" gives 1, then 0x1F. The caller must
    // ensure that `count` characters remain.
    for (size_t index = 0; index < count; ++index) {
        std::optional<unsigned> digit = HexDigit(text[position++]);
        if (!digit)
            return std::nullopt;
        value = (value << 4) | *digit;
    }
    return value;
}

}  // namespace

std::string GuidText(REFGUID guid) {
    // 38 characters and the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

std::optional<GUID> ParseGuidText(std::string_view text) {
    // Checking the length first keeps the fixed indexes, and every later HexField read, in bounds.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        return std::nullopt;
    GUID guid{};
    size_t position = 1;
    auto data1 = HexField(text, position, 8);
    ++position;
    auto data2 = HexField(text, position, 4);
    ++position;
    auto data3 = HexField(text, position, 4);
    ++position;
    if (!data1 || !data2 || !data3)
        return std::nullopt;
    guid.Data1 = static_cast<DWORD>(*data1);
    guid.Data2 = static_cast<WORD>(*data2);
    guid.Data3 = static_cast<WORD>(*data3);
    // The position is 20 here; the dash skipped before byte 2 is at 24.
    for (size_t index = 0; index < 8; ++index) {
        if (index == 2)
            ++position;  // the dash between the fourth and fifth group
        auto byte = HexField(text, position, 2);
        if (!byte)
            return std::nullopt;
        guid.Data4[index] = static_cast<BYTE>(*byte);
    }
    return guid;
}

}  // namespace tovex::platform
