// Fuzz target: WritePrivateProfileStringA with a fuzzed section name, key name and value (the
// input's three NUL-separated parts) into a file of known keys. Whether the write is taken or
// refused, the file must still parse and keep every other key with its value.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzProfileFile.h"

using namespace tovex::fuzz;

namespace {

struct KnownKey {
    const char* section;
    const char* key;
    const char* value;
};

constexpr KnownKey kKnownKeys[] = {
    {"Scanner", "Model", "T-310"},
    {"Scanner", "Resolution", "300"},
    {"Scanner", "Path", "C:\\Scans\\page=1"},
    {"Paper", "Size", "A4"},
    {"Paper", "Quoted", "\"two words\""},
    {"Other Section", "Count", "0x10"},
};

constexpr std::string_view kKnownFile =
    "; settings of the fuzz target\r\n"
    "[Scanner]\r\n"
    "Model=T-310\r\n"
    "Resolution = 300\r\n"
    "Path=C:\\Scans\\page=1\r\n"
    "\r\n"
    "[Paper]\r\n"
    "Size=A4\r\n"
    "Quoted=\"two words\"\r\n"
    "[Other Section]\r\n"
    "Count=0x10\r\n";

// Names are trimmed of these blanks, as profile files are.
constexpr std::string_view kBlanks = " \t\r\v\f";

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

// Known names are ASCII, so a Windows-1252 comparison without case matches only ASCII ones.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The part of `input` from `at` to the next NUL; moves `at` past it. Null when there is none.
const std::string* NextPart(std::string_view input, std::size_t& at, std::string& part) {
    if (at > input.size())
        return nullptr;
    std::size_t end = input.find('\0', at);
    if (end == std::string_view::npos)
        end = input.size();
    part.assign(input.substr(at, end - at));
    at = end + 1;
    return &part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    std::string sectionText, keyText, valueText;
    const std::string* section = NextPart(input, at, sectionText);
    const std::string* key = NextPart(input, at, keyText);
    const std::string* value = NextPart(input, at, valueText);
    if (section == nullptr)
        return 0;

    WriteProfileFile(kKnownFile);
    WritePrivateProfileStringA(section->c_str(), key ? key->c_str() : nullptr,
                               value ? value->c_str() : nullptr, kProfilePath);

    std::string sectionName = Trimmed(*section);
    std::string keyName = key ? Trimmed(*key) : std::string();
    for (const KnownKey& known : kKnownKeys) {
        if (SameName(sectionName, known.section) &&
            (key == nullptr || SameName(keyName, known.key)))
            continue;  // the one the write may change
        std::string expected = known.value;
        if (expected.size() >= 2 && expected.front() == '"' && expected.back() == '"')
            expected = expected.substr(1, expected.size() - 2);
        if (Value(known.section, known.key) != expected)
            std::abort();
    }
    for (const std::string& name : SectionNames())
        KeyNames(name);
    return 0;
}
