// The driver log and the error log.
#include "logs/DriverLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "helpers/CSectionLock.h"
#include "logs/LogClock.h"
#include "helpers/ThreadLocalSlot.h"
#include "shlobj.h"

namespace {

// Formats log lines and appends them to text files, with numbered older copies kept for the driver
// log. The printf-style functions build the text, WriteDriverLog and WriteErrorLog choose the
// folder and the state, and both end in WriteLogFile, which rotates, opens, stamps and appends
// under a lock. The driver log shares one handle, line counter and clock across the process, while
// the error log takes a fresh handle and counter for each line and has its own lock. Open mode 0
// writes no driver log, mode 1 opens and closes the file for each line, and mode 2 keeps it open
// until CloseDriverLog.
constexpr size_t kFormatBufferSize = 1024;
// Numbers run from 0 to 10, so up to eleven old logs lie beside the current one.
constexpr int kOldestLogNumber = 10;

// The driver log's process-wide state, one set for every driver object of the process.
struct DriverLogState {
    CCriticalSection lock;
    // Stays open between lines in mode 2; an invalid handle there means that the next line starts
    // a new log.
    tovex::base::ScopedWin32Handle holder;
    // Lines since the last rotation check, changed only while the lock is held.
    LONG counter = 0;
    LogClock clock;
    // Each thread's slot holds a character array allocated by SetLogThreadName and freed by
    // ClearLogThreadName.
    ThreadLocalSlot threadNames;
};

// A local static is built at the first call, so code that logs during static initialisation still
// finds a finished state.
DriverLogState& DriverLogData() {
    static DriverLogState state;
    return state;
}

CCriticalSection& ErrorLogLock() {
    static CCriticalSection lock;
    return lock;
}

// The clock starts when the library loads, not at the first line.
[[maybe_unused]] const bool kDriverLogStarted = (DriverLogData(), ErrorLogLock(), true);

// A negative number means the current log, without a number in its name. No separator is added, so
// the folder must already end in one.
std::string LogFileName(LPCSTR folder, LPCSTR baseName, int number) {
    char name[MAX_PATH * 2];
    if (number < 0) {
        std::snprintf(name, sizeof(name), "%s%s.LOG", folder, baseName);
    } else {
        std::snprintf(name, sizeof(name), "%s%s%d.LOG", folder, baseName, number);
    }
    return name;
}

// The current log becomes number 0, every numbered log moves up one, number 10 is dropped.
void RotateLogs(LPCSTR folder, LPCSTR baseName) {
    DeleteFileA(LogFileName(folder, baseName, kOldestLogNumber).c_str());
    // Runs from the highest number down because MoveFileA does not replace an existing file: 9
    // moves to the freed 10, then 8 to the freed 9. Gaps in the numbers merely make a move fail,
    // which is ignored.
    for (int number = kOldestLogNumber - 1; number >= 0; --number) {
        MoveFileA(LogFileName(folder, baseName, number).c_str(),
                  LogFileName(folder, baseName, number + 1).c_str());
    }
    MoveFileA(LogFileName(folder, baseName, -1).c_str(), LogFileName(folder, baseName, 0).c_str());
}

// Any failure counts as not full, so logging goes on in the same file. A missing file is created
// empty by OPEN_ALWAYS and is not full either.
bool LogIsFull(const std::string& fileName) {
    tovex::base::ScopedWin32Handle file(CreateFileA(fileName.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) {
        return false;
    }
    DWORD high = 0;
    DWORD low = GetFileSize(file.Get(), &high);
    // INVALID_FILE_SIZE can also be the true low half of a very large size; only the last error
    // tells the two apart.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
        return false;
    }
    return high != 0 || low >= kLogRotationSize;
}

// The error log's stamp: the date in the user's short date format and the time in the
// locale's own time format (the user's overrides ignored).
std::string ErrorStamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char date[64] = {};
    char time[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, sizeof(date));
    GetTimeFormatA(LOCALE_USER_DEFAULT, LOCALE_NOUSEROVERRIDE, &now, nullptr, time, sizeof(time));
    return std::string(date) + "  " + time + "  ";
}

std::string StampPrefix(LogStamp stamp) {
    // The error stamp returns before the driver log's clock is touched. That clock is guarded by
    // the driver log's lock, which the error log does not hold.
    if (stamp == LogStamp::Error) {
        return ErrorStamp();
    }
    char prefix[128];
    const LogClock& clock = DriverLogData().clock;
    std::string tag = GetLogThreadTag();
    if (GetLogTimeMode() != 0) {
        // Elapsed time is split into seconds and milliseconds: 12345 prints as 12.345, with the
        // seconds padded to eight places.
        ULONGLONG elapsed = clock.ElapsedMilliseconds();
        std::snprintf(prefix, sizeof(prefix), "%8d.%03d  [%s]  ", static_cast<int>(elapsed / 1000),
                      static_cast<int>(elapsed % 1000), tag.c_str());
    } else {
        SYSTEMTIME now = clock.CurrentTime();
        std::snprintf(prefix, sizeof(prefix), "%04d/%02d/%02d %02d:%02d:%02d.%03d  [%s]  ",
                      now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                      now.wMilliseconds, tag.c_str());
    }
    return prefix;
}

void WriteText(HANDLE file, const std::string& text) {
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// The user's temporary folder with its trailing separator, or empty.
std::string TemporaryFolder() {
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof(folder), folder);
    // When the buffer is too small, GetTempPathA returns the size it needs and not a length, so a
    // value of sizeof(folder) or more means there is no usable path.
    if (length == 0 || length >= sizeof(folder)) {
        return {};
    }
    return folder;
}

__attribute__((format(printf, 1, 0))) std::string FormatText(LPCSTR format, va_list arguments) {
    // Longer texts are cut at the buffer's end.
    char text[kFormatBufferSize];
    std::vsnprintf(text, sizeof(text), format, arguments);
    return text;
}

}  // namespace

// Returns 0 whether or not the line was written, so callers cannot learn of a failed open here. A
// null text writes an empty line without a stamp.
LONG WriteLogFile(tovex::base::ScopedWin32Handle* holder, CCriticalSection* lock, LPCSTR folder,
                  LPCSTR baseName, LPCSTR text, WORD openMode, LogStamp stamp, bool sizeCheck,
                  LONG* counter) {
    if (openMode == 0 || holder == nullptr || lock == nullptr || folder == nullptr ||
        baseName == nullptr || counter == nullptr) {
        return 0;
    }
    CSectionLock guard(lock);
    std::string fileName = LogFileName(folder, baseName, -1);
    ++*counter;
    // In mode 1 the size is looked at when the counter reaches 101, then counting restarts, which
    // spares opening the file for a check at every line. In mode 2 a closed handle means a new
    // session, and the logs are rotated whatever their size.
    bool consider =
        (sizeCheck && *counter > 100 && openMode == 1) || (openMode == 2 && !holder->IsValid());
    if (consider) {
        *counter = 0;
        if (openMode == 2 || LogIsFull(fileName)) {
            RotateLogs(folder, baseName);
        }
    }
    // In mode 2 the open handle is used again, so the file is opened only for the first line of a
    // session.
    if (!holder->IsValid() || openMode == 1) {
        HANDLE file = CreateFileA(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_ARCHIVE, nullptr);
        holder->Reset(file);
        if (!holder->IsValid()) {
            return 0;
        }
    }
    // OPEN_ALWAYS leaves the position at the start of an existing file; without this move a new
    // line would overwrite the oldest ones.
    SetFilePointer(holder->Get(), 0, nullptr, FILE_END);
    std::string line;
    if (text != nullptr) {
        line = StampPrefix(stamp) + text;
    }
    line += "\r\n";
    WriteText(holder->Get(), line);
    // Closing after each line lets the next size check rename the file, which an open handle
    // without delete sharing would prevent.
    if (openMode == 1) {
        holder->Reset();
    }
    return 0;
}

LONG WriteDriverLog(LPCSTR text) {
    WORD openMode = GetWriteLog();
    if (openMode == 0) {
        return 0;
    }
    std::string folder = TemporaryFolder();
    if (folder.empty()) {
        return static_cast<LONG>(GetLastError());
    }
    DriverLogState& state = DriverLogData();
    return WriteLogFile(&state.holder, &state.lock, folder.c_str(), kDriverLogBaseName, text,
                        openMode, LogStamp::Driver, true, &state.counter);
}

LONG DriverLogPrintf(LPCSTR format, ...) {
    // The switch is tested before formatting, so a disabled log costs no text building.
    if (GetWriteLog() == 0 || format == nullptr) {
        return 0;
    }
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatText(format, arguments);
    va_end(arguments);
    // The finished text is passed on as plain text, so a percent sign in it is not read as a
    // format again.
    return WriteDriverLog(text.c_str());
}

// The library is loaded and freed within each call, which works because the answer is left in the
// caller's path buffer. That buffer must have room for MAX_PATH characters.
HRESULT GetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path) {
    using FolderPathFunction = HRESULT (*)(HWND, int, HANDLE, DWORD, LPSTR);
    // Both are the system's own libraries: they are taken from the system folder only, never
    // found by a search that reaches the current or the program's folder, where anybody could
    // have put a library of that name.
    HMODULE library = LoadLibraryExA("SHFolder.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) {
        // The shell library offers the same function where the folder library is missing.
        library = LoadLibraryExA("shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    if (library == nullptr) {
        return TYPE_E_CANTLOADLIBRARY;
    }
    auto function = reinterpret_cast<FolderPathFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "SHGetFolderPathA")));
    // This value is returned unchanged when the library lacks the function.
    HRESULT result = TYPE_E_DLLFUNCTIONNOTFOUND;
    if (function != nullptr) {
        result = function(owner, folder, token, flags, path);
    }
    FreeLibrary(library);
    return result;
}

// Does not ask GetWriteLog, so errors are recorded even while the driver log is off. The file goes
// below the user's local application data, or into the temporary folder when that path cannot be
// found.
LONG WriteErrorLog(LPCSTR baseName, LPCSTR text) {
    // The base name names a file in the log folder and nothing else.
    if (baseName == nullptr || baseName[0] == '\0' || std::strpbrk(baseName, "\\/:") != nullptr) {
        return ERROR_INVALID_NAME;
    }
    std::string folder;
    char path[MAX_PATH + 1] = {};
    // A success code other than S_OK passes too: S_FALSE means that the folder does not exist yet.
    // CreateDirectoryA makes one level at a time, so each parent comes first; its failure for a
    // folder already there is ignored.
    if (GetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path) >= 0) {
        folder = path;
        CreateDirectoryA(folder.c_str(), nullptr);
        folder += "\\Varkon Electronics";
        CreateDirectoryA(folder.c_str(), nullptr);
        folder += "\\Driver";
        CreateDirectoryA(folder.c_str(), nullptr);
        folder += "\\";
    } else {
        folder = TemporaryFolder();
        if (folder.empty()) {
            return static_cast<LONG>(GetLastError());
        }
    }
    tovex::base::ScopedWin32Handle holder;
    LONG counter = 0;
    // Mode 1 closes the file before the return, and with the size check off the counter is only
    // there because WriteLogFile requires one. One lock serves all base names.
    return WriteLogFile(&holder, &ErrorLogLock(), folder.c_str(), baseName, text, 1,
                        LogStamp::Error, false, &counter);
}

LONG ErrorLogPrintf(LPCSTR baseName, LPCSTR format, ...) {
    if (format == nullptr) {
        return 0;
    }
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatText(format, arguments);
    va_end(arguments);
    return WriteErrorLog(baseName, text.c_str());
}

std::string GetLogThreadTag() {
    auto name = static_cast<LPCSTR>(DriverLogData().threadNames.Get());
    char tag[64];
    // The name is cut at 40 characters, so name, colon and eight hexadecimal digits fit the
    // buffer. Thread 4660 without a name gives "unknown :00001234".
    std::snprintf(tag, sizeof(tag), "%.40s:%08x", name != nullptr ? name : "unknown ",
                  static_cast<unsigned>(GetCurrentThreadId()));
    return tag;
}

void SetLogThreadName(LPCSTR name) {
    // Frees the thread's former copy first, or it would leak when the slot is overwritten. A null
    // name therefore just clears the slot.
    ClearLogThreadName();
    if (name == nullptr) {
        return;
    }
    size_t length = std::strlen(name);
    // The log reads the name at every later line, when the caller's string may be gone, so the
    // slot gets its own copy including the end zero.
    auto copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    DriverLogData().threadNames.Set(copy);
}

void ClearLogThreadName() {
    ThreadLocalSlot& names = DriverLogData().threadNames;
    delete[] static_cast<char*>(names.Get());
    // Without this the slot would keep a freed pointer, which the next tag would read and the next
    // clear would free again. Only the calling thread's slot is affected.
    names.Set(nullptr);
}

void ResetLogElapsedTime() {
    if (GetLogTimeMode() != 0) {
        DriverLogState& state = DriverLogData();
        // WriteLogFile holds this same lock while a driver line's stamp reads the clock, so a
        // restart cannot fall in the middle of a stamp.
        CSectionLock guard(&state.lock);
        state.clock.Start();
    }
}

// In mode 2 the next line finds no open file, so it rotates the logs and begins a new one.
void CloseDriverLog() {
    DriverLogState& state = DriverLogData();
    CSectionLock guard(&state.lock);
    state.holder.Reset();
    state.counter = 0;
}
