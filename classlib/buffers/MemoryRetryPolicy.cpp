// How often, and after what pause, a failed large allocation is tried again.
#include "buffers/MemoryRetryPolicy.h"

#include <algorithm>

#include "windows.h"

namespace {
constexpr DWORD kRetryPauseMilliseconds = 5000;
constexpr int kMostAttempts = 12;
constexpr int kFewestAttempts = 3;
}  // namespace

int MemoryRetryCount(ULONGLONG totalMegabytes) {
    if (totalMegabytes <= 127) {
        return kMostAttempts;
    }
    // Computed wide: a large machine would push the subtraction far below the minimum.
    LONGLONG count = kMostAttempts - static_cast<LONGLONG>((totalMegabytes - 128) * 6 / 1920);
    return static_cast<int>(std::clamp<LONGLONG>(count, kFewestAttempts, kMostAttempts));
}

int GetMemoryRetryPolicy(DWORD* pauseMilliseconds) {
    if (pauseMilliseconds != nullptr) {
        *pauseMilliseconds = kRetryPauseMilliseconds;
    }
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    ULONGLONG megabytes = 0;
    if (GlobalMemoryStatusEx(&status)) {
        megabytes = status.ullTotalPhys / (1024 * 1024);
    }
    return MemoryRetryCount(megabytes);
}

void PauseBeforeRetry(DWORD pauseMilliseconds, LPCSTR retryMessage) {
    Sleep(pauseMilliseconds);
    OutputDebugStringA(retryMessage);
}
