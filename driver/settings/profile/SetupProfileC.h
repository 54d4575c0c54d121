// The driver's settings store, setscan.ini. When the maker's panel library is installed it
// keeps the file, and its profile entry points take every read and write of the process;
// without the library, or for an entry point the library lacks, the store reads and writes
// setscan.ini in the Windows folder through the system's private-profile functions.
#pragma once

#include <windows.h>

#include "QorPanelInterface.h"

class SetupProfileC {
public:
    static constexpr LPCSTR LibraryName = "qorpanel.dll";
    static constexpr LPCSTR FileName = "setscan.ini";

    // Loads the panel library through the maker's loader and binds its four profile entry
    // points by name (each stays null when missing).
    SetupProfileC();
    // Frees the library when it was loaded.
    ~SetupProfileC();
    SetupProfileC(const SetupProfileC&) = delete;
    SetupProfileC& operator=(const SetupProfileC&) = delete;

    // The integer of a key (the default when the key is missing).
    UINT GetSetupProfileInt(LPCSTR section, LPCSTR key, INT defaultValue);
    // The text of a key (the default when the key is missing) into `buffer`; its length.
    DWORD GetSetupProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                DWORD size);
    // Writes a key; non-zero on success.
    BOOL WriteSetupProfileString(LPCSTR section, LPCSTR key, LPCSTR text);

private:
    HMODULE m_hLibrary = nullptr;
    GetPixProfileNameEntry m_pGetPixProfileName = nullptr;
    GetPixProfileIntEntry m_pGetPixProfileInt = nullptr;
    GetPixProfileStringEntry m_pGetPixProfileString = nullptr;
    WritePixProfileStringEntry m_pWritePixProfileString = nullptr;
};

// The process's settings store, built when the driver library is loaded and freed when it is
// unloaded.
SetupProfileC& SetupProfile();
