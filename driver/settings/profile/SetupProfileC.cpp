// The settings store.
#include "settings/profile/SetupProfileC.h"

#include "files/LoadSharedLibrary.h"

namespace {

// Routes each settings read or write either to an optional library's entry point or to the
// matching Windows private-profile function. The constructor looks the entry points up by name
// once, and each method then tests its own pointer, so one missing entry point sends only that
// operation to Windows. Callers see the same arguments and results either way.
template <typename Entry>
Entry BindProfileEntry(HMODULE module, LPCSTR name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

SetupProfileC::SetupProfileC() {
    m_hLibrary = LoadSharedLibrary(LibraryName, nullptr, 0);
    // All four pointers keep their null initial values here, so every call uses the Windows
    // functions.
    if (m_hLibrary == nullptr) {
        return;
    }
    m_pGetPixProfileName =
        BindProfileEntry<GetPixProfileNameEntry>(m_hLibrary, "GetPixProfileName");
    m_pGetPixProfileInt = BindProfileEntry<GetPixProfileIntEntry>(m_hLibrary, "GetPixProfileInt");
    m_pGetPixProfileString =
        BindProfileEntry<GetPixProfileStringEntry>(m_hLibrary, "GetPixProfileString");
    m_pWritePixProfileString =
        BindProfileEntry<WritePixProfileStringEntry>(m_hLibrary, "WritePixProfileString");
}

SetupProfileC::~SetupProfileC() {
    // The bound pointers lead into this library, so it has to stay loaded as long as the object
    // can be called.
    if (m_hLibrary != nullptr) {
        FreeLibrary(m_hLibrary);
    }
}

UINT SetupProfileC::GetSetupProfileInt(LPCSTR section, LPCSTR key, INT defaultValue) {
    if (m_pGetPixProfileInt != nullptr) {
        // No file name is passed here; the library decides which file it reads.
        return m_pGetPixProfileInt(section, key, defaultValue);
    }
    return GetPrivateProfileIntA(section, key, defaultValue, FileName);
}

DWORD SetupProfileC::GetSetupProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText,
                                           LPSTR buffer, DWORD size) {
    if (m_pGetPixProfileString != nullptr) {
        return m_pGetPixProfileString(section, key, defaultText, buffer, size);
    }
    return GetPrivateProfileStringA(section, key, defaultText, buffer, size, FileName);
}

BOOL SetupProfileC::WriteSetupProfileString(LPCSTR section, LPCSTR key, LPCSTR text) {
    if (m_pWritePixProfileString != nullptr) {
        return m_pWritePixProfileString(section, key, text);
    }
    return WritePrivateProfileStringA(section, key, text, FileName);
}
