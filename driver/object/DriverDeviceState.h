// The driver object's still-image thread and device lock: the thread's handle, id and ready
// event, the page lock (QorDeviceLock) and where the device lock in force was taken, and the
// busy mutexes the start takes.
//
// Writers: the application's thread starts and stops the still-image thread (StartDriver,
// EndDriver, the destructor) and takes and releases the busy mutexes; the thread's id is read
// by any thread that locks the device (std::atomic), and the ready event is taken out by the
// thread or the start, whichever comes first (std::atomic exchange). The page lock's flag is
// written and read only under m_csDeviceLock. m_bStiDeviceLocked is written by the thread that
// holds the device part's lock (the lock hooks run inside it), and read there.
#pragma once

#include <windows.h>

#include <atomic>

#include "base/ThreadSafety.h"
#include "helpers/CCriticalSection.h"

struct DriverDeviceState {
    // QorDeviceLock and QorDeviceUnlock.
    CCriticalSection m_csDeviceLock;
    // The page lock is held.
    bool m_bDeviceLockHeld TOVEX_GUARDED_BY(m_csDeviceLock) = false;
    // The device lock in force was taken on the still-image thread.
    bool m_bStiDeviceLocked = false;
    // The still-image thread: its handle and id (0 while none runs) and its copy of the ready
    // event, which the thread or, when the thread never takes it, the start closes (whoever
    // takes it out first), so that a start that waited in vain never closes it under the thread.
    HANDLE m_hStiThread = nullptr;
    std::atomic<DWORD> m_dwStiThreadId{0};
    std::atomic<HANDLE> m_hStiReady{nullptr};
    // The busy mutexes, held between the start and the end of the process's sole open driver.
    HANDLE m_hDriverMutex = nullptr;
    HANDLE m_hDeviceMutex = nullptr;
};
