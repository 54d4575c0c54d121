// The byte budget of a queue: a count of the data bytes that the queue holds and a maximum. A
// writer whose data brings the count above the maximum is paused (its data already queued)
// until the reader has taken enough data to bring the count back to the maximum or below, or
// until the queue's cancel event is set. The budget's lock is never held while a writer waits.
#pragma once

#include <windows.h>

#include <atomic>

#include "helpers/CCriticalSection.h"

class MaxCountSemaphore {
public:
    // A maximum that is never exceeded: no limit.
    static constexpr DWORD NoLimit = 0xFFFFFFFFu;

    // Count 0 and maximum 0: every data byte pauses its writer until it is taken.
    MaxCountSemaphore();
    MaxCountSemaphore(const MaxCountSemaphore&) = delete;
    MaxCountSemaphore& operator=(const MaxCountSemaphore&) = delete;
    ~MaxCountSemaphore();

    // Sets the maximum; a writer that the new maximum admits goes on.
    void SetMax(DWORD maximum);
    DWORD Max();
    DWORD Count();

    // Adds `bytes`. While the count is above the maximum, waits for the reader or for
    // `cancelEvent` (may be null), at most `waitLimit` milliseconds (INFINITE for no limit);
    // when the limit ends the wait, throws -4410 (the scanner time-out).
    void Add(DWORD bytes, DWORD waitLimit, HANDLE cancelEvent);
    // Add in two steps, for a writer whose reader may take the bytes back before the writer
    // waits: Reserve counts them, WaitWithinBudget then pauses while the count is above the
    // maximum (same limit and cancel as Add).
    void Reserve(DWORD bytes);
    void WaitWithinBudget(DWORD waitLimit, HANDLE cancelEvent);
    // Takes `bytes` off and wakes the writer when that brings the count back within the
    // maximum.
    void Release(DWORD bytes);

private:
    bool IsOverBudget();

    CCriticalSection m_Lock;
    HANDLE m_hEvent;
    // Changed under the lock; atomic so that a writer about to wait can look at them without it.
    std::atomic<DWORD> m_dwCount{0};
    std::atomic<DWORD> m_dwMaxCount{0};
};
