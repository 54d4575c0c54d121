// QorLogC: the driver's binding of the logging functions of the maker's panel library
// (qorpanel.dll): a per-application log file with a size limit, message and memory logs, the
// names of numeric constants and a dump of the process's virtual-memory map. The writes only
// happen while the log is enabled (the driver's WriteLog switch); everything works without the
// library, with fixed results.
#pragma once

#include "QorPanelInterface.h"
#include "windows.h"

class QorLogC {
public:
    static constexpr DWORD kLogMaxSize = 0x80000;

    // Binds for the process's executable, for a file path, or for a module's file.
    QorLogC();
    explicit QorLogC(LPCSTR path);
    explicit QorLogC(HMODULE module);
    ~QorLogC();
    QorLogC(const QorLogC&) = delete;
    QorLogC& operator=(const QorLogC&) = delete;

    // Loads the library, binds its log functions, names the log file after the path's last
    // component, sets the size limit to kLogMaxSize and disables the log. A library bound
    // before is released first.
    void Bind(LPCSTR path);
    // When enabled, logs the end of the process's use of the log; then releases the library.
    void Terminate();
    bool IsLibraryLoaded() const { return m_module != nullptr; }

    void Enable(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }

    // -1 without the library.
    LONG GetLogMaxSize();
    void SetLogMaxSize(DWORD byteCount);
    // The library's log file name (valid until this thread asks again), or null.
    LPCSTR GetLogFile();
    LONG SetLogFile(LPCSTR fileName);
    // 0 while disabled; -1 without the library.
    LONG WriteLog(LPCSTR text);
    LONG WriteHandleMessageLog(LPVOID handle, WORD message, LONG_PTR first, LONG_PTR second,
                               LONG* result);
    LONG WriteMemoryLog(LONG first, LONG second);
    // The text of a constant (kConstantTagNumber, kConstantErrorCode): its length, negative
    // when the library has none, -1 without the library. Not gated by the enabled flag.
    LONG GetConstantString(LONG value, LPSTR buffer, LONG size, LONG kind, LONG extra);
    // Dumps the virtual-memory map of a process (0: this one) line by line; not gated.
    void VMMap(QorLogLineFunction line, DWORD processId, LONG extra);

private:
    struct EntryPoints {
        GetLogMaxSizeEntry getLogMaxSize = nullptr;
        SetLogMaxSizeEntry setLogMaxSize = nullptr;
        GetLogFileAEntry getLogFile = nullptr;
        SetLogFileAEntry setLogFile = nullptr;
        WriteLogAEntry writeLog = nullptr;
        WriteMemoryLogEntry writeMemoryLog = nullptr;
        GetConstantStringAEntry getConstantString = nullptr;
        WriteHandleMessageLogEntry writeHandleMessageLog = nullptr;
        VMMapEntry vmMap = nullptr;
    };

    void BindEntryPoints();
    void Release();

    HMODULE m_module = nullptr;
    EntryPoints m_entries;
    bool m_enabled = false;
};
