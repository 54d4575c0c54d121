// The binding of one image library: loaded by its bare file name through the maker's
// shared-folder loader, its exports looked up by name. A library that cannot be loaded or lacks
// a required export is reported to the user (a topmost message box without owner) and in the
// driver log, and fails the wrapper's construction with -4702 or -4703.
#pragma once

#include <windows.h>

class CFilterLibrary {
public:
    CFilterLibrary() = default;
    // Logs "FreeLibrary(0x%08x)" and unloads the library when one is loaded.
    virtual ~CFilterLibrary();
    CFilterLibrary(const CFilterLibrary&) = delete;
    CFilterLibrary& operator=(const CFilterLibrary&) = delete;

    // The file name of the library to load.
    virtual LPCSTR GetLibraryName() const = 0;

    // Loads the library (`name`, or GetLibraryName when null) once; the module handle. Throws
    // -4702 after the message box when it cannot be loaded.
    HMODULE Load(LPCSTR name = nullptr);
    // The export's address; null for a missing optional export. Throws -4523 without a loaded
    // library and -4703 (after the message box) for a missing required export.
    FARPROC GetProc(LPCSTR exportName, bool required = true);
    // The same, as the caller's function type.
    template <class Function>
    Function Bind(LPCSTR exportName, bool required = true) {
        // Through the generic function type, as every export is bound.
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProc(exportName, required)));
    }
    HMODULE GetModule() const { return m_hModule; }
    // Logs "FreeLibrary(0x%08x)" and unloads the library when one is loaded; the next Load
    // loads it again.
    void Free();

private:
    HMODULE m_hModule = nullptr;
};
