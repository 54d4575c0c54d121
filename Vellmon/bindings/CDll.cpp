// The binding base (CDll.h): load from the derived class's path, bind every entry, unload.
#include "bindings/CDll.h"

#include <cstring>

namespace vellmon {

// Loads a library at run time and fills a derived binding's fields with its entry addresses.
// load() asks path() for the file, loads it and hands over to bind(), which goes through
// bindEntries. Failures travel as the thread's last error, which HResultOfLastError turns into the
// code returned.
DWORD HResultOfLastError() {
    const DWORD error = GetLastError();
    // Error 126 (0x7E) becomes 0x8007007E; 0 stays 0, and a code with its top bit set is negative
    // as a LONG and passes unchanged.
    return static_cast<LONG>(error) > 0 ? (0x80070000u | (error & 0xFFFFu)) : error;
}

CDll::~CDll() {
    unload();
}

void CDll::unload() {
    if (m_module != nullptr) {
        FreeLibrary(m_module);
        m_module = nullptr;
    }
}

DWORD CDll::load() {
    if (m_module != nullptr)
        return 0;
    char buffer[MAX_PATH] = {};
    if (!path(buffer, sizeof buffer))
        return HResultOfLastError();
    m_module = systemLibrary() ? LoadLibraryExA(buffer, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)
                               : LoadLibraryA(buffer);
    if (m_module == nullptr)
        return HResultOfLastError();
    return bind();
}

DWORD CDll::bindEntries(const Entry* entries, std::size_t count,
                        void (*missing)(const char* name)) {
    for (std::size_t index = 0; index < count; ++index) {
        *entries[index].field = GetProcAddress(m_module, entries[index].name);
        if (*entries[index].field == nullptr) {
            // Taken before the call-back, which may change the last error.
            const DWORD code = HResultOfLastError();
            if (missing != nullptr)
                missing(entries[index].name);
            return code;
        }
    }
    return 0;
}

bool CDll::joinPath(char* buffer, std::size_t size, const std::string& folder, const char* file) {
    const std::size_t fileLength = std::strlen(file);
    const bool separator = !folder.empty() && folder.back() != '\\' && folder.back() != '/';
    const std::size_t length = folder.size() + (separator ? 1 : 0) + fileLength;
    // At length == size the terminating zero would not fit.
    if (length >= size) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    std::memcpy(buffer, folder.data(), folder.size());
    std::size_t at = folder.size();
    if (separator)
        buffer[at++] = '\\';
    std::memcpy(buffer + at, file, fileLength + 1);
    return true;
}

}  // namespace vellmon
