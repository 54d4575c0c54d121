// The monitor's library bindings: each loads one library at run time and resolves its entries
// by name, so that a missing library or entry is an error code rather than a failed program
// start. Every entry of a binding is required; the first one missing fails the load (entries
// resolved before it stay filled).
#pragma once

#include <cstddef>
#include <string>

#include "windows.h"

namespace vellmon {

// The last error as an HRESULT: 0x80070000 with its low 16 bits when it is above 0, else as it
// is.
DWORD HResultOfLastError();

class CDll {
public:
    CDll() = default;
    virtual ~CDll();
    CDll(const CDll&) = delete;
    CDll& operator=(const CDll&) = delete;

    // 0 when the library is loaded and bound (also when it already was); otherwise the error
    // code.
    DWORD load();
    bool loaded() const { return m_module != nullptr; }
    void unload();

protected:
    struct Entry {
        const char* name;
        FARPROC* field;
    };
    // Resolves the entries into the derived class's fields; 0 or the error code.
    virtual DWORD bind() = 0;
    // Writes the library's path into `buffer` (MAX_PATH characters, zeroed); false, with the
    // last error set, when it cannot (ERROR_FILENAME_EXCED_RANGE for a path that does not fit).
    virtual bool path(char* buffer, std::size_t size) = 0;
    // Whether the path names a system library, loaded from the system folder only.
    virtual bool systemLibrary() const { return false; }

    // Resolves `entries` in order; the first missing one gives the error code (and is passed
    // to `missing`, when given).
    DWORD bindEntries(const Entry* entries, std::size_t count,
                      void (*missing)(const char* name) = nullptr);
    // "<folder>\<file>" into `buffer`, or false with ERROR_FILENAME_EXCED_RANGE when it does not
    // fit.
    static bool joinPath(char* buffer, std::size_t size, const std::string& folder,
                         const char* file);

    HMODULE m_module = nullptr;
};

}  // namespace vellmon
