// The byte budget of a queue.
#include "queues/MaxCountSemaphore.h"

#include "debuglog/SDKDebugLogC.h"
#include "queues/BriefSpin.h"

namespace {
// Holds a byte count against a maximum and pauses a writer while the count is above it. Reserve
// raises the count before WaitWithinBudget looks at it, so a writer's own bytes can cause its
// pause; Release lowers the count and sets the event when that ends the excess. The event is only
// a hint to look again: the count and the maximum decide.
constexpr LONG ScannerTimedOut = -4410;
}

MaxCountSemaphore::MaxCountSemaphore() {
    // Auto-reset: one set lets one wait through, and a set that finds nobody waiting stays until
    // the next wait.
    m_hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

MaxCountSemaphore::~MaxCountSemaphore() {
    if (m_hEvent != nullptr) {
        CloseHandle(m_hEvent);
    }
}

// The event is set after the lock is let go, so that the woken writer does not run into it;
// the writer looks at the budget again after every wake-up.
void MaxCountSemaphore::SetMax(DWORD maximum) {
    m_Lock.Enter();
    m_dwMaxCount = maximum;
    const bool admits = m_dwCount <= m_dwMaxCount;
    m_Lock.Leave();
    if (admits) {
        SetEvent(m_hEvent);
    }
}

DWORD MaxCountSemaphore::Max() {
    m_Lock.Enter();
    const DWORD maximum = m_dwMaxCount;
    m_Lock.Leave();
    return maximum;
}

DWORD MaxCountSemaphore::Count() {
    m_Lock.Enter();
    const DWORD count = m_dwCount;
    m_Lock.Leave();
    return count;
}

bool MaxCountSemaphore::IsOverBudget() {
    m_Lock.Enter();
    const bool over = m_dwCount > m_dwMaxCount;
    m_Lock.Leave();
    return over;
}

void MaxCountSemaphore::Add(DWORD bytes, DWORD waitLimit, HANDLE cancelEvent) {
    Reserve(bytes);
    WaitWithinBudget(waitLimit, cancelEvent);
}

void MaxCountSemaphore::Reserve(DWORD bytes) {
    m_Lock.Enter();
    m_dwCount += bytes;
    m_Lock.Leave();
}

void MaxCountSemaphore::WaitWithinBudget(DWORD waitLimit, HANDLE cancelEvent) {
    m_Lock.Enter();
    const DWORD count = m_dwCount;
    const bool over = m_dwCount > m_dwMaxCount;
    m_Lock.Leave();
    if (!over) {
        return;
    }
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "Buffer = %ld; Pausing\n", static_cast<long>(count));
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "MaxCountSemaphore about to wait\n");
    const HANDLE handles[2] = {m_hEvent, cancelEvent};
    const DWORD handleCount = cancelEvent != nullptr ? 2 : 1;
    const DWORD start = GetTickCount();
    // A wake-up may be stale (left from an earlier pause); the writer goes on only when the
    // budget admits it or the queue was cancelled.
    while (IsOverBudget()) {
        // A true answer only leads back to IsOverBudget, which decides under the lock.
        if (SpinBriefly([this] { return m_dwCount.load() <= m_dwMaxCount.load(); })) {
            continue;
        }
        DWORD remaining = INFINITE;
        if (waitLimit != INFINITE) {
            // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10
            // it gives 32 ms.
            const DWORD passed = GetTickCount() - start;
            remaining = passed < waitLimit ? waitLimit - passed : 0;
        }
        const DWORD result = WaitForMultipleObjects(handleCount, handles, FALSE, remaining);
        if (result == WAIT_OBJECT_0 + 1) {
            break;
        }
        // A failed wait ends here as well as a time-out. The reserved bytes stay counted after the
        // throw.
        if (result != WAIT_OBJECT_0) {
            SDKDebugPrint(SDK_DEBUG_UNKNOWN, "MaxCountSemaphore returning timeout\n");
            throw ScannerTimedOut;
        }
    }
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "MaxCountSemaphore wait over\n");
}

void MaxCountSemaphore::Release(DWORD bytes) {
    m_Lock.Enter();
    const bool wasOver = m_dwCount > m_dwMaxCount;
    // Stops at zero instead of wrapping: 30 off a count of 20 leaves 0.
    m_dwCount = bytes < m_dwCount ? m_dwCount - bytes : 0;
    // True only for the release that crosses the maximum: with 100 allowed and 150 held, taking 30
    // leaves 120 and sets nothing, taking 20 more reaches 100 and sets the event.
    const bool restart = wasOver && m_dwCount <= m_dwMaxCount;
    const DWORD count = m_dwCount;
    m_Lock.Leave();
    if (restart) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "Buffer == %ld; Restarting\n", static_cast<long>(count));
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "MaxCountSemaphore about to be set\n");
        SetEvent(m_hEvent);
    }
}
