// A stopwatch on the performance counter: times the sending of a page.
#pragma once

#include <windows.h>

class StopWatchC {
public:
    StopWatchC() = default;
    virtual ~StopWatchC() = default;

    void Start();
    void Stop();
    // Microseconds from the start count to the stop count (mode 1 stops first), truncating; 0
    // when the counter has no frequency.
    LONGLONG GetMicroseconds(int mode);

    LONGLONG m_llStart = 0;
    LONGLONG m_llStop = 0;
};
