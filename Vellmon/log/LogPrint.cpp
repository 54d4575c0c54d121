// The monitor's log (LogPrint.h): the switch read once, one critical section, the text grown in
// steps of 1,024 bytes, the file opened, appended and closed per entry.
#include "log/LogPrint.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "windows.h"

namespace vellmon {
namespace {

// Writes printf-style entries to a file, one thread at a time. LogPrint enters the lock, reads the
// registry switch if it is not known yet, formats the text in memory and only then opens the file,
// so an entry that cannot be formatted leaves no trace. The switch, the file name and the lock
// live in one LogState shared by the threads of the process.
constexpr std::size_t kTextStep = 1024;

struct LogState {
    LogState() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    int enabled = -1;  // -1 not read yet
    std::string fileName;
};

LogState& State() {
    static LogState* state = new LogState;  // outlives every caller, also at exit
    return *state;
}

// RegCreateKeyExA creates the key when it is absent. A failed call, another value type or another
// size counts as switched off.
bool ReadSwitch() {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kLogKey, 0, nullptr, 0, KEY_READ, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof value;
    const LONG result = RegQueryValueExA(key, kLogSwitchValue, nullptr, &type,
                                         reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value && value != 0;
}

// The text in a buffer grown by 1,024 bytes while it does not fit; empty when memory runs out.
__attribute__((format(printf, 2, 0))) bool Format(std::vector<char>& text, const char* format,
                                                  va_list arguments) {
    for (std::size_t size = kTextStep;; size += kTextStep) {
        try {
            text.assign(size, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        va_list copy;
        // vsnprintf uses up the argument list it is given, so each round needs a fresh copy.
        va_copy(copy, arguments);
        const int length = std::vsnprintf(text.data(), text.size(), format, copy);
        va_end(copy);
        if (length < 0)
            return false;
        // The length leaves out the terminating zero: 1,023 characters fit the first buffer, 1,024
        // need a second round with 2,048 bytes. The resize then drops the zero, so it does not
        // reach the file.
        if (static_cast<std::size_t>(length) < size) {
            text.resize(static_cast<std::size_t>(length));
            return true;
        }
    }
}

std::string TemporaryFile() {
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    // GetTempPathA returns the size it needs when the path does not fit. A path it does give ends
    // in a backslash, so the name follows directly.
    if (length == 0 || length >= sizeof folder)
        return {};
    return std::string(folder, length) + kLogFileName;
}

void Append(const std::string& file, const std::vector<char>& text) {
    const HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    // OPEN_ALWAYS keeps an existing file but starts at its beginning; without this move the entry
    // would overwrite older ones.
    SetFilePointer(handle, 0, nullptr, FILE_END);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char prefix[96] = {};
    const int length = std::snprintf(
        prefix, sizeof prefix, "\r\n%4d/%2d/%2d %2d:%02d:%02d.%03d   Thread ID(%8X) : ", now.wYear,
        now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
        static_cast<unsigned>(GetCurrentThreadId()));
    DWORD written = 0;
    if (length > 0)
        WriteFile(handle, prefix, static_cast<DWORD>(length), &written, nullptr);
    if (!text.empty())
        WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(handle);
}

}  // namespace

void LogPrint(const char* format, ...) {
    LogState& state = State();
    // The registry and file calls below can change the last error, so it is taken here and put
    // back at the end.
    const DWORD callersError = GetLastError();
    EnterCriticalSection(&state.lock);
    // Tested under the lock, so two threads logging at once read the registry only once.
    if (state.enabled < 0)
        state.enabled = ReadSwitch() ? 1 : 0;
    if (state.enabled == 1 && format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        try {
            std::vector<char> text;
            if (Format(text, format, arguments)) {
                if (state.fileName.empty())
                    state.fileName = TemporaryFile();
                if (!state.fileName.empty())
                    Append(state.fileName, text);
            }
        } catch (...) {
            // Memory ran out: the entry is dropped.
        }
        va_end(arguments);
    }
    SetLastError(callersError);
    LeaveCriticalSection(&state.lock);
}

// Takes the same lock as LogPrint, so an entry in progress finishes with the old settings.
void ForgetLogSettingsForTesting() {
    LogState& state = State();
    EnterCriticalSection(&state.lock);
    state.enabled = -1;
    state.fileName.clear();
    LeaveCriticalSection(&state.lock);
}

}  // namespace vellmon
