// The virtual scanner's trace log: one process-wide object that writes time-stamped lines with
// the writing thread's name into a file in the user's temporary folder, opened for each line
// and rotated through ten generations at 512 KiB, plus hex dumps of data and commands. It is
// off until SetLogFile names the file; every call then returns false before it formats
// anything. Thread names live in a thread-local slot; a thread without one shows as KOBA.
// Nothing here throws, and a line that cannot be written is dropped.
#pragma once

#include <cstddef>
#include <string>

#include "windows.h"

class CQorTrace {
public:
    static constexpr DWORD kRotationSize = 0x80000;
    static constexpr std::size_t kMaximumText = 1023;

    // The trace object, made on first use (under a lock) and kept until the process or the
    // library goes.
    static CQorTrace& Get();

    CQorTrace(const CQorTrace&) = delete;
    CQorTrace& operator=(const CQorTrace&) = delete;

    // Path = the temporary folder + the name; false (and the trace stays as it was) when the
    // folder cannot be read or the path would not fit in MAX_PATH characters.
    bool SetLogFile(const char* fileName);
    // Switches the trace off and forgets the path (the library's unload).
    void Disable();
    bool IsEnabled() const;
    std::string Path() const;
    // The folder part of the path, with its backslash; empty when no file was set.
    std::string Folder() const;

    bool WriteLine(const char* text);
    bool Trace(const char* format, ...)
#if defined(__GNUC__) && !defined(_WIN32)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // "<label>   XX XX ..."; 65 bytes or more: the first 32, "... ", the last 32.
    bool TraceHex(const char* label, const void* data, std::size_t length);
    // "<label>: <command name>" and the command bytes of the length table; then the data, when
    // given, under "<label>: Data".
    bool TraceCommand(const char* label, const BYTE* commandBlock, const void* data,
                      std::size_t length);

    // The calling thread's name; empty names are allowed, a thread without one is "KOBA".
    static bool SetThreadName(const char* name);
    static void ClearThreadName();
    static std::string ThreadName();

    // Bytes of a command block the dumps show (0, 6 or 10), and its name.
    static std::size_t CommandLength(BYTE operationCode);
    static const char* CommandName(BYTE operationCode);

    // The line prefix for a time and thread, as written before every text.
    static std::string LinePrefix(const SYSTEMTIME& time, const std::string& threadName,
                                  DWORD threadId);
    // The file name of generation `generation` (0-9) of `path`.
    static std::string GenerationPath(const std::string& path, int generation);

private:
    CQorTrace();
    ~CQorTrace();

    SYSTEMTIME Now() const;
    void RotateLocked();

    mutable CRITICAL_SECTION lock_;
    bool enabled_ = false;
    std::string path_;
    SYSTEMTIME startTime_{};
    LONGLONG startCounter_ = 0;
    LONGLONG counterFrequency_ = 1;
};
