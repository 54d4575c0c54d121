// Formatting and writing the wrapper's log lines.
#include "WrapperLog.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

namespace lldwrapper {
namespace {

// First buffer size and growth step in Write: a line of 1500 characters fails at 1024 and fits at
// 2048.
constexpr std::size_t kBufferStep = 1024;

}  // namespace

void WrapperLog::Start(const InfoLogEntries* entries, HQORINFO handle) {
    // A second Start without a Stop only replaces the binding, because a critical section must not
    // be initialized twice.
    if (!lockMade_) {
        InitializeCriticalSection(&lock_);
        lockMade_ = true;
    }
    entries_ = entries;
    handle_ = handle;
}

void WrapperLog::Stop() {
    // Cleared before the lock goes, so a later Write returns at its first test instead of entering
    // a deleted section.
    entries_ = nullptr;
    handle_ = nullptr;
    if (lockMade_) {
        DeleteCriticalSection(&lock_);
        lockMade_ = false;
    }
}

// Kinds 2 and 3 trade places: an Error is written with level 3, a Warning with level 2. Kinds
// outside 2 to 5 get level 1.
DWORD WrapperLog::LevelOf(int kind) {
    switch (kind) {
        case 2:
            return 3;
        case 3:
            return 2;
        case 4:
            return 4;
        case 5:
            return 5;
        default:
            return 1;
    }
}

void WrapperLog::Write(LogKind kind, const char* format, ...) {
    if (entries_ == nullptr || handle_ == nullptr || !lockMade_)
        return;
    const DWORD level = LevelOf(static_cast<int>(kind));
    const auto writeLog = entries_->QorInfoWriteLogA;
    // A null text with the query flag asks only about the level, so a refused line costs no
    // formatting.
    if (writeLog != nullptr && !writeLog(handle_, nullptr, level | kQorInfoLevelQuery))
        return;
    const DWORD lastError = GetLastError();
    EnterCriticalSection(&lock_);
    try {
        // The buffer grows by a step until the line fits.
        std::vector<char> buffer;
        for (std::size_t size = kBufferStep;; size += kBufferStep) {
            buffer.resize(size);
            va_list arguments;
            // Restarted on each pass, since vsnprintf uses up the argument list.
            va_start(arguments, format);
            const int needed = std::vsnprintf(buffer.data(), size, format, arguments);
            va_end(arguments);
            if (needed < 0) {
                buffer.clear();
                break;
            }
            // The count leaves out the terminator, so a line of exactly 1024 characters needs a
            // second pass.
            if (static_cast<std::size_t>(needed) < size)
                break;
        }
        if (!buffer.empty() && writeLog != nullptr)
            writeLog(handle_, buffer.data(), level);
    } catch (const std::bad_alloc&) {
        // The line is dropped.
    }
    LeaveCriticalSection(&lock_);
    SetLastError(lastError);
}

}  // namespace lldwrapper
