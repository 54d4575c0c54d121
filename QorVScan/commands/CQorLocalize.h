// The binding of the driver's localisation export: SDKLocalize of the driver library
// Tovex.pxn, found only when that library is already loaded in the process (it is never loaded
// here, nor unloaded). Without it texts stay as they are.
#pragma once

#include "windows.h"

// (text buffer, buffer size) -> the text, translated in place.
typedef LPSTR(WINAPI* SDKLocalizeProc)(LPSTR text, DWORD size);

class CQorLocalize {
public:
    static constexpr const char* kDriverModule = "Tovex.pxn";

    CQorLocalize();
    ~CQorLocalize();
    CQorLocalize(const CQorLocalize&) = delete;
    CQorLocalize& operator=(const CQorLocalize&) = delete;

    bool IsBound() const { return m_pfnLocalize != nullptr; }
    // The driver's translation of the text in place, or the buffer unchanged.
    LPSTR Localize(LPSTR text, DWORD size) const;

private:
    HMODULE m_hDriver = nullptr;
    SDKLocalizeProc m_pfnLocalize = nullptr;
};
