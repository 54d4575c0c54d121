// The performance-counter stopwatch.
#include "imaging/records/StopWatchC.h"

#include <windows.h>

namespace {

LONGLONG ReadPerformanceCount() {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    return count.QuadPart;
}

}  // namespace

void StopWatchC::Start() {
    m_llStart = ReadPerformanceCount();
}

void StopWatchC::Stop() {
    m_llStop = ReadPerformanceCount();
}

LONGLONG StopWatchC::GetMicroseconds(int mode) {
    if (mode == 1) {
        Stop();
    }
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) {
        return 0;
    }
    // The difference times a million overflows 64 bits only after about 2.9 years at a 100 ns
    // counter; split it so that it never does.
    const LONGLONG ticks = m_llStop - m_llStart;
    const LONGLONG seconds = ticks / frequency.QuadPart;
    const LONGLONG rest = ticks % frequency.QuadPart;
    return seconds * 1000000 + rest * 1000000 / frequency.QuadPart;
}
