// The driver's text logs, written by free functions that any thread may call:
//
// - the driver log: the running trace of the driver, written only while the WriteLog switch is
//   on, to Tovex_Driver.LOG in the user's temporary folder and rotated through the numbered
//   files Tovex_Driver0.LOG to Tovex_Driver10.LOG;
// - the error log: lines about scanner hardware problems, always written, to <name>.LOG in
//   "Varkon Electronics\Driver" under the user's local application data.
//
// Each driver-log line carries a time stamp and the name and identifier of the thread that
// wrote it. No logging failure ever throws or reaches the caller.
#pragma once

#include <string>

#include "helpers/CCriticalSection.h"
#include "logs/DriverLogSwitches.h"
#include "tovex/ScopedWin32Handle.h"
#include "windows.h"

// GetFolderPath's failures (the system's type-library codes).
#ifndef TYPE_E_CANTLOADLIBRARY
#define TYPE_E_CANTLOADLIBRARY static_cast<HRESULT>(0x80029C4Au)
#endif
#ifndef TYPE_E_DLLFUNCTIONNOTFOUND
#define TYPE_E_DLLFUNCTIONNOTFOUND static_cast<HRESULT>(0x8002802Fu)
#endif

// The base name of the driver log file.
inline constexpr LPCSTR kDriverLogBaseName = "Tovex_Driver";
// A log is rotated once it holds this many bytes.
inline constexpr DWORD kLogRotationSize = 0x80000;

enum class LogStamp {
    Driver,  // date and time (or elapsed seconds) and the thread tag
    Error,   // the date and time in the user's formats
};

// One line of the driver log; 0, or the system error code when there is no temporary folder.
LONG WriteDriverLog(LPCSTR text);
// Formats (at most 1,023 characters) and writes one driver-log line; returns 0 at once, before
// formatting, while the log is off.
LONG DriverLogPrintf(LPCSTR format, ...) __attribute__((format(printf, 1, 2)));
// One line of the error log <baseName>.LOG, whatever the switches say.
LONG WriteErrorLog(LPCSTR baseName, LPCSTR text);
LONG ErrorLogPrintf(LPCSTR baseName, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));

// The writer behind both logs: appends `text` (may be null) and "\r\n" to
// <folder><baseName>.LOG under `lock`, rotating the numbered logs as the open mode says.
LONG WriteLogFile(tovex::base::ScopedWin32Handle* holder, CCriticalSection* lock, LPCSTR folder,
                  LPCSTR baseName, LPCSTR text, WORD openMode, LogStamp stamp, bool sizeCheck,
                  LONG* counter);

// The calling thread's tag: its log name (or "unknown ") and its identifier, "%s:%08x".
std::string GetLogThreadTag();
// Names (or unnames) the calling thread for the driver log; a thread that names itself must
// unname itself before it ends.
void SetLogThreadName(LPCSTR name);
void ClearLogThreadName();

// Restarts the log clock when LogTimeMode is on (the driver does it at every page start).
void ResetLogElapsedTime();

// SHGetFolderPathA taken from SHFolder.dll (else from shell32.dll, which offers it too), each
// loaded from the system folder only, for this call: its result, TYPE_E_CANTLOADLIBRARY when
// neither library can be loaded, TYPE_E_DLLFUNCTIONNOTFOUND when the library lacks the
// function.
HRESULT GetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

// Closes the driver log file held open (open modes 2 and up) and starts the line count again,
// as unloading the library does.
void CloseDriverLog();
