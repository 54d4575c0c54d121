// The log binding: the panel library's log functions, gated by the driver's log switch.
#include "logs/QorLogC.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "files/LoadSharedLibrary.h"

namespace {

// Forwards log calls to functions looked up by name in the panel library, with a fixed result for
// each one that is not bound. The constructors all end in Bind, which loads the library, fills the
// table of entry points, sets the log's file name and size limit, and leaves the log disabled, so
// Enable has to come after Bind. Release empties the table and drops the library; Terminate writes
// a last line before it does so.
constexpr LONG kUnbound = -1;
constexpr size_t kLogFileNameSize = MAX_PATH;

template <typename Entry>
void BindEntry(HMODULE module, LPCSTR name, Entry* entry) {
    // A name the library does not export leaves the entry null, so each call tests its own entry,
    // not just the module.
    FARPROC address = GetProcAddress(module, name);
    *entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address));
}

std::string ModulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    // A null module means the process's executable. A path that does not fit returns the full
    // buffer size, and a cut path is dropped for an empty string.
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return length < sizeof path ? std::string(path, length) : std::string();
}

// The text after the last folder separator.
LPCSTR LastComponent(LPCSTR path) {
    // "C:\App\scan.exe" gives "scan.exe"; a path without a separator is returned whole, and one
    // that ends in a separator gives an empty name.
    LPCSTR name = path;
    for (LPCSTR at = path; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/') {
            name = at + 1;
        }
    }
    return name;
}

}  // namespace

QorLogC::QorLogC() : QorLogC(ModulePath(nullptr).c_str()) {}

QorLogC::QorLogC(LPCSTR path) {
    Bind(path);
}

QorLogC::QorLogC(HMODULE module) : QorLogC(ModulePath(module).c_str()) {}

QorLogC::~QorLogC() {
    Release();
}

void QorLogC::Bind(LPCSTR path) {
    // Rebinding must first give back the reference to the earlier module, or that reference would
    // be lost when m_module is overwritten.
    Release();
    m_module = LoadSharedLibraryReg("qorpanel.dll", nullptr, 0);
    BindEntryPoints();
    SetLogFile(LastComponent(path != nullptr ? path : ""));
    SetLogMaxSize(kLogMaxSize);
    m_enabled = false;
}

void QorLogC::BindEntryPoints() {
    m_entries = EntryPoints{};
    if (m_module == nullptr) {
        return;
    }
    BindEntry(m_module, "GetLogMaxSize", &m_entries.getLogMaxSize);
    BindEntry(m_module, "SetLogMaxSize", &m_entries.setLogMaxSize);
    BindEntry(m_module, "GetLogFileA", &m_entries.getLogFile);
    BindEntry(m_module, "SetLogFileA", &m_entries.setLogFile);
    BindEntry(m_module, "WriteLogA", &m_entries.writeLog);
    BindEntry(m_module, "WriteMemoryLog", &m_entries.writeMemoryLog);
    BindEntry(m_module, "GetConstantStringA", &m_entries.getConstantString);
    BindEntry(m_module, "WriteHandleMessageLog", &m_entries.writeHandleMessageLog);
    BindEntry(m_module, "VMMap", &m_entries.vmMap);
}

void QorLogC::Release() {
    // The entries go before the library does, so no pointer into an unloaded module is left to
    // call.
    m_entries = EntryPoints{};
    if (m_module != nullptr) {
        FreeLibrary(m_module);
        m_module = nullptr;
    }
}

void QorLogC::Terminate() {
    if (m_enabled) {
        // The fixed text takes 16 characters and the path at most 259, so with the terminator 276
        // of the 292 bytes are used.
        char line[MAX_PATH + 32];
        std::snprintf(line, sizeof line, "\tout\t\tTerminate\t%s", ModulePath(nullptr).c_str());
        WriteLog(line);
    }
    Release();
}

LONG QorLogC::GetLogMaxSize() {
    return m_entries.getLogMaxSize != nullptr ? m_entries.getLogMaxSize() : kUnbound;
}

void QorLogC::SetLogMaxSize(DWORD byteCount) {
    if (m_entries.setLogMaxSize != nullptr) {
        m_entries.setLogMaxSize(byteCount);
    }
}

LPCSTR QorLogC::GetLogFile() {
    thread_local char fileName[kLogFileNameSize];
    if (m_entries.getLogFile == nullptr) {
        return nullptr;
    }
    // Emptied first, so that a call that writes nothing gives an empty name and not the one from
    // this thread's previous call.
    fileName[0] = '\0';
    m_entries.getLogFile(fileName, static_cast<LONG>(sizeof fileName));
    fileName[sizeof fileName - 1] = '\0';
    return fileName;
}

LONG QorLogC::SetLogFile(LPCSTR fileName) {
    return m_entries.setLogFile != nullptr ? m_entries.setLogFile(fileName) : 0;
}

LONG QorLogC::WriteLog(LPCSTR text) {
    // The switch is tested before the entry, so a disabled log answers 0 even when the library is
    // absent.
    if (!m_enabled) {
        return 0;
    }
    return m_entries.writeLog != nullptr ? m_entries.writeLog(text) : kUnbound;
}

LONG QorLogC::WriteHandleMessageLog(LPVOID handle, WORD message, LONG_PTR first, LONG_PTR second,
                                    LONG* result) {
    if (!m_enabled) {
        return 0;
    }
    if (m_entries.writeHandleMessageLog == nullptr) {
        return kUnbound;
    }
    return m_entries.writeHandleMessageLog(handle, message, first, second, result);
}

LONG QorLogC::WriteMemoryLog(LONG first, LONG second) {
    if (!m_enabled) {
        return 0;
    }
    return m_entries.writeMemoryLog != nullptr ? m_entries.writeMemoryLog(first, second) : kUnbound;
}

LONG QorLogC::GetConstantString(LONG value, LPSTR buffer, LONG size, LONG kind, LONG extra) {
    if (m_entries.getConstantString == nullptr) {
        return kUnbound;
    }
    return m_entries.getConstantString(value, buffer, size, kind, extra);
}

void QorLogC::VMMap(QorLogLineFunction line, DWORD processId, LONG extra) {
    if (m_entries.vmMap != nullptr) {
        m_entries.vmMap(line, processId != 0 ? processId : GetCurrentProcessId(), extra);
    }
}
