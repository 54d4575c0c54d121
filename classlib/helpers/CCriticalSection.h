// CCriticalSection: the one wrapper of an operating-system critical section that every lock of
// the driver library uses. A thread that holds it may enter it again. Take it through a
// CSectionLock on the stack, so that a thrown error code leaves the section on the way out.
// It is a lock the compiler knows (base/ThreadSafety.h): fields it guards say so, and the
// sanitizer builds check that they are touched only while it is held.
#pragma once

#include "windows.h"

#include "base/ThreadSafety.h"

class TOVEX_CAPABILITY("mutex") CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&m_section); }
    ~CCriticalSection() { DeleteCriticalSection(&m_section); }
    // The section is the identity of the lock: it is never copied or moved.
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() TOVEX_ACQUIRE() { EnterCriticalSection(&m_section); }
    void Leave() TOVEX_RELEASE() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};
