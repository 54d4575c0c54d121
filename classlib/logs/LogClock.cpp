// LogClock: the time stamps of the driver log.
#include "logs/LogClock.h"

// Ties one reading of the local time to one reading of the performance counter, then adds counter
// differences to that time. Start replaces both readings and may be called again; nothing here
// locks, so callers must keep it apart from readers on other threads.
LogClock::LogClock() {
    LARGE_INTEGER frequency{};
    if (QueryPerformanceFrequency(&frequency)) {
        m_frequency = frequency.QuadPart;
    }
    Start();
}

void LogClock::Start() {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    m_startCount = count.QuadPart;
    GetLocalTime(&m_startTime);
}

ULONGLONG LogClock::ElapsedMilliseconds() const {
    // No usable frequency means no division below: elapsed time stays 0 and CurrentTime keeps
    // returning the start time.
    if (m_frequency <= 0) {
        return 0;
    }
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    LONGLONG ticks = count.QuadPart - m_startCount;
    if (ticks <= 0) {
        return 0;
    }
    // Whole seconds and the rest apart, so that long runs cannot overflow the product.
    ULONGLONG frequency = static_cast<ULONGLONG>(m_frequency);
    ULONGLONG elapsed = static_cast<ULONGLONG>(ticks);
    // At 10,000,000 ticks a second, 25,000,000 ticks give 2 * 1000 + 5,000,000 * 1000 / 10,000,000
    // = 2500.
    return elapsed / frequency * 1000 + elapsed % frequency * 1000 / frequency;
}

SYSTEMTIME LogClock::CurrentTime() const {
    return AddElapsed(m_startTime, ElapsedMilliseconds());
}

SYSTEMTIME LogClock::AddElapsed(const SYSTEMTIME& start, ULONGLONG elapsed) {
    SYSTEMTIME now = start;
    // 23:59:59.900 plus 200 ms gives 1100: .100 remains and the carry makes 00:00:00.
    ULONGLONG milliseconds = elapsed + start.wMilliseconds;
    now.wMilliseconds = static_cast<WORD>(milliseconds % 1000);
    if (milliseconds < 1000) {
        return now;
    }
    ULONGLONG seconds = milliseconds / 1000 + start.wSecond;
    now.wSecond = static_cast<WORD>(seconds % 60);
    if (seconds < 60) {
        return now;
    }
    ULONGLONG minutes = seconds / 60 + start.wMinute;
    now.wMinute = static_cast<WORD>(minutes % 60);
    if (minutes < 60) {
        return now;
    }
    ULONGLONG hours = minutes / 60 + start.wHour;
    now.wHour = static_cast<WORD>(hours % 24);
    return now;
}
