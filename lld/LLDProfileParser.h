// The profile's text format: sections of keys whose values are lists of numbers or a text.
// ParseProfile turns a profile text into sections; LLDProfile finds and applies them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovex::lld {

// Profile names (sections and keys) compare without regard to ASCII case.
bool SameProfileName(std::string_view a, std::string_view b);

struct ProfileKey {
    std::string name;  // without the "x" that marks hexadecimal numbers
    bool isText = false;
    std::vector<std::int32_t> numbers;
    std::string text;

    std::size_t Count() const { return numbers.size(); }
    // The i-th number (0-based), or `fallback` when the key has fewer numbers.
    std::int32_t Number(std::size_t index, std::int32_t fallback = 0) const {
        return index < numbers.size() ? numbers[index] : fallback;
    }
};

struct ProfileSection {
    std::string name;
    std::vector<ProfileKey> keys;

    const ProfileKey* Find(std::string_view keyName) const;
};

// Parses a whole profile text. Keys before the first section belong to none and are dropped.
//
// Format, line by line: "[Name]" starts a section (a line without "]" is dropped); any other
// line is "Name=value". A name ending in "x" or "X" loses that letter and its numbers are
// hexadecimal. A value that is hexadecimal or starts with "-" or a digit is a comma-separated
// list of numbers (letters A-F count as the digits 10-15 in either base, an empty entry is 0,
// anything between a number and the next comma is skipped); any other value is a text with
// its trailing blanks removed. ";" or "/" start a comment outside a text; inside a text only ";"
// does. A "\" continues the value on the next line (the rest of its own line is skipped).
std::vector<ProfileSection> ParseProfile(std::string_view text);

}  // namespace tovex::lld
