// One settings section loaded into memory, so that restoring every tag of the driver reads the
// file once and then answers each key from memory. Keys compare without regard to case; when
// a key stands twice, its last line counts, as a settings file's reader sees it.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class SDKProfileSectionReaderC {
public:
    // Replaces what was loaded by the section of the file (nothing when it has none).
    void Load(const char* section, const char* file);
    // The value of `key`, or `defaultText`, cut to `size` with its terminator; returns the
    // number of characters copied.
    DWORD GetString(const char* key, const char* defaultText, char* buffer, DWORD size) const;
    // The value of `key`, or null when the section has no such key.
    const char* Find(const char* key) const;

private:
    std::vector<std::pair<std::string, std::string>> m_Entries;
};
