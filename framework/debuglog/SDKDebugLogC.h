// The framework's debug print: a trace whose lines are sorted into categories, switched on per
// category by the mask "SDKDebug" in the section "Scanner" of setscan.ini, and written to the
// file named by "SDKDebugFile" or, when none is named, to the debugger output. One log serves
// every driver object of the process.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <mutex>

// Category bits of a debug line.
enum : DWORD {
    SDK_DEBUG_UNKNOWN = 1,
    SDK_DEBUG_SCSI_CMD = 2,
    SDK_DEBUG_SCSI_DATA = 4,
    SDK_DEBUG_ISIS_MSG = 8,
    SDK_DEBUG_SCAN_APP = 16,
    SDK_DEBUG_SCAN_THRD = 32,
    SDK_DEBUG_FILT_THRD = 64,
    SDK_DEBUG_TWAIN_API = 128,
    SDK_DEBUG_TWAIN = 256,
    SDK_DEBUG_NETWORK = 512,
    SDK_DEBUG_POST_THRD = 1024,
    SDK_DEBUG_XML_STRM = 2048,
    SDK_DEBUG_PROFILE = 4096,
    // The log's own load and unload lines: written under any mask that is not 0.
    SDK_DEBUG_EVERY_CATEGORY = 0xFFFFFFFFu,
};

class SDKDebugLogC {
public:
    // The mask that writes every line, whatever its category, and flushes after each.
    static constexpr LONG MaskEveryLineFlushed = -2;

    SDKDebugLogC() = default;
    ~SDKDebugLogC();
    SDKDebugLogC(const SDKDebugLogC&) = delete;
    SDKDebugLogC& operator=(const SDKDebugLogC&) = delete;

    // The one log of the process.
    static SDKDebugLogC& Process();

    // Reads the settings and opens the log file; does nothing the second time.
    void Initialize();
    void PrintV(DWORD category, const char* format, va_list arguments)
        __attribute__((format(printf, 3, 0)));
    void HexDump(DWORD category, const char* description, const void* data, LONG length);
    // Switches to the named file (appending, every category); null closes it and stops logging.
    void SetFile(const char* path);

private:
    static constexpr size_t LineBufferSize = 260;

    bool Passes(DWORD category) const;
    void Print(DWORD category, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Write(const char* text, size_t length);
    void OpenFile(const char* path, bool append);
    void CloseFile();
    void WriteLoadLine();

    std::mutex initialiseLock_;
    std::atomic<bool> initialised_{false};
    std::atomic<LONG> mask_{0};
    DWORD startTick_ = 0;
    INT append_ = 0;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    INT maxLogging_ = 0;
    std::recursive_mutex lineLock_;
};

void SDKDebugPrint(DWORD category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SDKDebugPrintV(DWORD category, const char* format, va_list arguments)
    __attribute__((format(printf, 2, 0)));
void SDKDebugPrintDefault(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SDKDebugHexDump(DWORD category, const char* description, const void* data, LONG length);
void SDKDebugSetFile(const char* path);

// The name written into a line for a category value ("UNKNOWN" for any unlisted value).
const char* SDKDebugCategoryName(DWORD category);
