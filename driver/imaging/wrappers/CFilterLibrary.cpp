// Loading and binding the image libraries, with the failure boxes and log lines.
#include "imaging/wrappers/CFilterLibrary.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "IsisErrorCodes.h"
#include "files/LoadSharedLibrary.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"

namespace {

unsigned LibraryLogAddress(const void* pointer) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pointer));
}

int WINAPI FilterLibraryLoaderLog(LPCSTR text) {
    WriteDriverLog(text);
    return 0;
}

// The system's text for `code` in the user's default language (with its own line end); empty
// when the system has none.
void LibrarySystemText(DWORD code, char* text, DWORD size) {
    text[0] = '\0';
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, size, nullptr) == 0) {
        text[0] = '\0';
    }
}

// The text goes to the driver log and to a topmost box without owner.
void ReportLibraryFailure(const char* text) {
    WriteDriverLog(text);
    MessageBoxA(nullptr, text, nullptr, MB_OK | MB_TOPMOST);
}

}  // namespace

CFilterLibrary::~CFilterLibrary() {
    Free();
}

void CFilterLibrary::Free() {
    if (m_hModule != nullptr) {
        DriverLogPrintf("FreeLibrary(0x%08x)", LibraryLogAddress(m_hModule));
        FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
}

HMODULE CFilterLibrary::Load(LPCSTR name) {
    if (m_hModule != nullptr) {
        return m_hModule;
    }
    if (name == nullptr) {
        name = GetLibraryName();
    }
    if (GetWriteLog() != 0) {
        SetSharedLibraryLogCallback(&FilterLibraryLoaderLog);
    }
    m_hModule = LoadSharedLibrary(name, nullptr, 0);
    if (m_hModule != nullptr) {
        DriverLogPrintf("LoadLibrary(\"%s\") return 0x%08x", name, LibraryLogAddress(m_hModule));
        return m_hModule;
    }
    const DWORD code = GetLastError();
    char system[512];
    LibrarySystemText(code, system, sizeof system);
    char text[1024];
    std::snprintf(text, sizeof text, "A required .DLL file, %s, was not found.\r\n%s\r\n(%u)", name,
                  system, static_cast<unsigned>(code));
    ReportLibraryFailure(text);
    throw static_cast<LONG>(-4702);
}

FARPROC CFilterLibrary::GetProc(LPCSTR exportName, bool required) {
    if (m_hModule == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    // No name (a wrapper that has no export for its configuration) is a missing export.
    FARPROC address = exportName != nullptr ? GetProcAddress(m_hModule, exportName) : nullptr;
    if (address != nullptr || !required) {
        return address;
    }
    const DWORD code = GetLastError();
    char system[512];
    LibrarySystemText(code, system, sizeof system);
    char text[1024];
    std::snprintf(text, sizeof text, "Illegal library : %s (%s)\r\n%s\r\n(%u)", GetLibraryName(),
                  exportName != nullptr ? exportName : "(null)", system,
                  static_cast<unsigned>(code));
    ReportLibraryFailure(text);
    throw static_cast<LONG>(-4703);
}
