// A locked first-in first-out list of messages between two threads: one writer appends, one
// reader takes from the front and may wait, in steps of 100 ms, until a message comes or its
// time-out ends. While it waits the reader calls the application's yield call-back, so that an
// application that gave one keeps its window responsive; a negative answer ends the wait with
// that answer as the ISIS error.
//
// A cancel of the reads (CancelReads) wakes a waiting reader: from then on the reader still gets
// every message queued, but a read of the empty queue answers null at once instead of waiting,
// until ResumeReads. The driver's end uses it when no final message will come for the reader.
#pragma once

#include <windows.h>

#include <atomic>

#include "base/ThreadSafety.h"
#include "helpers/CCriticalSection.h"

class SDKMsgC;

// The application's yield call-back (the YieldProc tag): no argument, a signed 32-bit answer.
typedef LONG (*SDKYieldProc)(void);

// True when `threadId` is not the calling thread.
bool SDKIsOtherThread(DWORD threadId);

class SDKQueueC {
public:
    // The reader looks at the queue again at least this often while it waits.
    static constexpr DWORD PollMilliseconds = 100;

    SDKQueueC();
    SDKQueueC(const SDKQueueC&) = delete;
    SDKQueueC& operator=(const SDKQueueC&) = delete;
    // Messages still queued are not deleted: they belong to whoever owns the queue's contents.
    virtual ~SDKQueueC();

    // The first message (the caller owns it), or null once `timeoutMilliseconds` have passed; a
    // time-out of 0 or less waits for ever. Log lines use `category`.
    virtual SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category);
    // Appends; the queue owns the message from then on. Never blocks beyond the lock.
    virtual void PutBuffer(SDKMsgC* message);
    virtual bool IsEmpty();

    // Wakes a waiting reader; reads of the empty queue answer null until ResumeReads.
    void CancelReads();
    void ResumeReads();
    bool AreReadsCancelled() const { return m_bReadsCancelled.load(); }

protected:
    // The first message, taken off under the lock; null when the queue is empty.
    SDKMsgC* TakeFirst();

private:
    void WaitForPut();
    void LogReturned(const SDKMsgC* message, DWORD category);

    CCriticalSection m_Lock;
    HANDLE m_hEvent;
    // Changed under the lock; atomic so that a reader about to wait can look at it without it.
    std::atomic<SDKMsgC*> m_Head{nullptr};
    SDKMsgC* m_Tail TOVEX_GUARDED_BY(m_Lock) = nullptr;
    std::atomic<bool> m_bReadsCancelled{false};
};
