// Collects the keys of one settings section in memory, so that a whole section (every saved tag
// of the driver) reaches its file in one write that replaces the section's old lines.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

class SDKProfileSectionWriterC {
public:
    // Keys and values lose their line breaks: a section holds one line per key.
    void Add(const char* key, const char* value);
    // Replaces the section in the file by the collected keys; false when the file could not be
    // written.
    bool Write(const char* section, const char* file) const;
    void Reset() { m_Entries.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> m_Entries;
};
