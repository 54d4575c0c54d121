// The settings-section writer.
#include "ui/SDKProfileSectionWriterC.h"

#include <algorithm>

namespace {

// Gathers key and value pairs in the order they are added and writes them as one section. Null
// texts become empty and line breaks become blanks on the way in. Write keeps the pairs, so Reset
// must come before collecting another section.
std::string OneLine(const char* text) {
    std::string line = text != nullptr ? text : "";
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    return line;
}

}  // namespace

void SDKProfileSectionWriterC::Add(const char* key, const char* value) {
    m_Entries.emplace_back(OneLine(key), OneLine(value));
}

bool SDKProfileSectionWriterC::Write(const char* section, const char* file) const {
    std::string text;
    for (const auto& [key, value] : m_Entries) {
        text += key;
        text += '=';
        text += value;
        text += '\0';
    }
    // A second zero ends the list; the system reads past the single zeros between the entries
    // until it meets it.
    text += '\0';
    return WritePrivateProfileSectionA(section, text.c_str(), file) != FALSE;
}
