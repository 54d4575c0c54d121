// A library of the system folder, loaded for the life of the object: the commands that ask the
// SCSI transport library (wnaspi32.dll) load it from there only, never from the search path.
#pragma once

#include <windows.h>

#include <string>

class SystemLibrary {
public:
    explicit SystemLibrary(const char* fileName) {
        char folder[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryA(folder, sizeof folder);
        if (length == 0 || length >= sizeof folder)
            return;
        m_hModule = LoadLibraryA((std::string(folder) + "\\" + fileName).c_str());
    }
    ~SystemLibrary() {
        if (m_hModule != nullptr)
            FreeLibrary(m_hModule);
    }
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    explicit operator bool() const { return m_hModule != nullptr; }
    HMODULE Handle() const { return m_hModule; }
    // An entry point, null when the library or the name is missing.
    template <class Function>
    Function Entry(const char* name) const {
        if (m_hModule == nullptr)
            return nullptr;
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_hModule, name)));
    }

private:
    HMODULE m_hModule = nullptr;
};
