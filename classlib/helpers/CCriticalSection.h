// CCriticalSection: the one wrapper of an operating-system critical section that every lock of
// the driver library uses. A thread that holds it may enter it again. Take it through a
// CSectionLock on the stack, so that a thrown error code leaves the section on the way out.
#pragma once

#include "windows.h"

class CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&m_section); }
    ~CCriticalSection() { DeleteCriticalSection(&m_section); }
    // The section is the identity of the lock: it is never copied or moved.
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&m_section); }
    void Leave() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};
