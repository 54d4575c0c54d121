// The settings-section reader.
#include "ui/SDKProfileSectionReaderC.h"

#include <strings.h>

#include <cstring>

#include "runtime/KitText.h"

namespace {

// Reads one section into a list of key and value pairs and answers lookups from that list without
// going back to the file. Load has to come first, as an empty list finds no key. The pointers Find
// returns lead into the list, so they hold only until the next Load or the end of the reader.
constexpr DWORD FirstSectionSize = 8192;
constexpr DWORD LargestSectionSize = 64 * 1024 * 1024;

// The section text as the system gives it: "key=value" texts, each ended by a zero, and a
// final zero. The buffer doubles while the section does not fit.
std::vector<char> ReadSectionText(const char* section, const char* file) {
    std::vector<char> buffer;
    for (DWORD size = FirstSectionSize; size <= LargestSectionSize; size *= 2) {
        buffer.assign(size, '\0');
        const DWORD count = GetPrivateProfileSectionA(section, buffer.data(), size, file);
        // The system answers size - 2 when it had to cut the section. A section that exactly fills
        // the buffer looks the same, so it is read again with twice the room.
        if (count + 2 < size) {
            return buffer;
        }
    }
    return {};
}

}  // namespace

void SDKProfileSectionReaderC::Load(const char* section, const char* file) {
    m_Entries.clear();
    const std::vector<char> text = ReadSectionText(section, file);
    // The emptiness test guards the first read, since an oversized section comes back without any
    // buffer. Each step passes one text and its zero; a zero right there ends the list.
    for (const char* entry = text.data(); !text.empty() && *entry != '\0';
         entry += std::strlen(entry) + 1) {
        const char* separator = std::strchr(entry, '=');
        if (separator == nullptr) {
            m_Entries.emplace_back(entry, "");
        } else {
            // Splits at the first equals sign, so "a=b=c" gives the key "a" and the value "b=c".
            m_Entries.emplace_back(std::string(entry, separator), separator + 1);
        }
    }
}

DWORD SDKProfileSectionReaderC::GetString(const char* key, const char* defaultText, char* buffer,
                                          DWORD size) const {
    const char* value = Find(key);
    if (value == nullptr) {
        value = defaultText != nullptr ? defaultText : "";
    }
    SDKStrCopyN(buffer, value, size);
    // Measured after the copy, so a cut value reports its cut length.
    return buffer != nullptr && size > 0 ? static_cast<DWORD>(std::strlen(buffer)) : 0;
}

const char* SDKProfileSectionReaderC::Find(const char* key) const {
    if (key == nullptr) {
        return nullptr;
    }
    for (auto entry = m_Entries.rbegin(); entry != m_Entries.rend(); ++entry) {
        if (strcasecmp(entry->first.c_str(), key) == 0) {
            return entry->second.c_str();
        }
    }
    return nullptr;
}
