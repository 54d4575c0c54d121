// A small wait timer that the setting behaviours and the scan flow share, such as the driver's
// manual-feed panel wait: started with an owner value and a context, it runs for its period on
// the system's tick count.
#pragma once

#include <windows.h>

class PanelTimer {
public:
    static constexpr LONG NoOwner = -1;
    static constexpr DWORD DefaultPeriod = 150000;

    // Stores the owner and the context; the deadline is the tick count plus the period, and the
    // timer runs only when that deadline does not wrap around.
    void Set(LONG owner, LONG context);
    // True while the timer runs and the tick count is below its deadline; otherwise resets the
    // timer (keeping the second owner value) and answers false.
    bool IsWaiting();
    // Frees the timer: owner -1 (and the second owner value too when asked), no deadline, not
    // running, context 0.
    void Reset(bool secondOwnerToo);
    bool IsRunning() const { return m_bRunning; }

    void SetPeriod(DWORD period) { m_dwPeriod = period; }
    // The second value: the document place the scan flow keeps for the next sheet (-1: none).
    void SetSecondOwner(LONG value) { m_lSecondOwner = value; }
    LONG Owner() const { return m_lOwner; }
    LONG SecondOwner() const { return m_lSecondOwner; }
    LONG Context() const { return m_lContext; }

private:
    LONG m_lOwner = NoOwner;
    LONG m_lSecondOwner = NoOwner;
    bool m_bRunning = false;
    LONG m_lContext = 0;
    DWORD m_dwPeriod = DefaultPeriod;
    DWORD m_dwDeadline = 0;
};
