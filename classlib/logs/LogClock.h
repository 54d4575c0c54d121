// LogClock: the time stamps of the driver log. It takes the local time and the performance
// counter at one moment and from then on tells the time by the counter alone, so that the stamps
// within a page have millisecond resolution.
#pragma once

#include "windows.h"

class LogClock {
public:
    // Reads the counter's frequency, then starts.
    LogClock();
    void Start();
    ULONGLONG ElapsedMilliseconds() const;
    // The start time moved on by the elapsed milliseconds.
    SYSTEMTIME CurrentTime() const;
    const SYSTEMTIME& StartTime() const { return m_startTime; }

    // `start` moved on by `elapsed` milliseconds: the carry runs from the milliseconds up to
    // the hours (modulo 24); year, month and day stay those of the start.
    static SYSTEMTIME AddElapsed(const SYSTEMTIME& start, ULONGLONG elapsed);

private:
    SYSTEMTIME m_startTime{};
    LONGLONG m_startCount = 0;
    LONGLONG m_frequency = 0;
};
