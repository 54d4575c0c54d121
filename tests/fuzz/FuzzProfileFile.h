// What the INI profile fuzz targets share: the fuzzed file on the fuzz machine, and the lists
// that the profile functions answer, read back with a check of their counts.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzMachine.h"

namespace tovex::fuzz {

inline constexpr const char* kProfilePath = "C:\\fuzz.ini";

inline void WriteProfileFile(std::string_view text) {
    std::ofstream file(Machine().Root() / "drive_c" / "fuzz.ini",
                       std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A count the profile functions answer must leave room for its terminating NUL(s).
inline void CheckCount(DWORD count, DWORD size, const char* buffer) {
    if (count >= size || buffer[count] != '\0')
        std::abort();
}

// Splits a double-NUL-terminated list.
inline std::vector<std::string> SplitList(const char* buffer, DWORD count) {
    std::vector<std::string> texts;
    for (DWORD at = 0; at < count;) {
        std::string text(buffer + at);
        at += static_cast<DWORD>(text.size()) + 1;
        texts.push_back(std::move(text));
    }
    return texts;
}

inline std::vector<std::string> SectionNames() {
    std::vector<char> buffer(1 << 16);
    DWORD count = GetPrivateProfileSectionNamesA(buffer.data(), static_cast<DWORD>(buffer.size()),
                                                 kProfilePath);
    CheckCount(count, static_cast<DWORD>(buffer.size()), buffer.data());
    return SplitList(buffer.data(), count);
}

inline std::vector<std::string> KeyNames(const std::string& section) {
    std::vector<char> buffer(1 << 16);
    DWORD count = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(),
                                           static_cast<DWORD>(buffer.size()), kProfilePath);
    CheckCount(count, static_cast<DWORD>(buffer.size()), buffer.data());
    return SplitList(buffer.data(), count);
}

inline std::string Value(const std::string& section, const std::string& key, DWORD size = 1 << 16) {
    std::vector<char> buffer(size);
    DWORD count = GetPrivateProfileStringA(section.c_str(), key.c_str(), "?default?", buffer.data(),
                                           size, kProfilePath);
    CheckCount(count, size, buffer.data());
    return std::string(buffer.data(), count);
}

}  // namespace tovex::fuzz
