// CQorMsgQueue: the blocking message queue between two pipeline stages. A critical section
// guards the list; a semaphore of waiting items and one of free places make Push wait while
// the queue is full and Pop while it is empty (every wait is a Win32 wait, bounded by its
// time-out). An abort message jumps the queue. A successful Push hands the message to the
// queue, a Pop to the popper; messages left at destruction are deleted. CQorDiscardQueue
// deletes what is pushed, at once.
#pragma once

#include <deque>

#include "pipeline/CQorMsg.h"
#include "windows.h"

class CQorMsgQueue {
public:
    CQorMsgQueue();
    CQorMsgQueue(const CQorMsgQueue&) = delete;
    CQorMsgQueue& operator=(const CQorMsgQueue&) = delete;

    virtual ~CQorMsgQueue();
    // Waits up to `timeoutMs` for a message; false (and *message null) when none came.
    virtual bool Pop(CQorMsg** message, DWORD timeoutMs);
    // Waits up to `timeoutMs` for a free place; false leaves the message with the caller.
    virtual bool Push(CQorMsg* message, DWORD timeoutMs);
    virtual bool PushTop(CQorMsg* message, DWORD timeoutMs);

    // The owner makes the two semaphores: `capacity` free places, no items. False when one
    // cannot be made (then neither is kept).
    bool CreateSemaphores(LONG capacity);
    // Deletes every message still waiting.
    void DeleteAll();
    bool HasSemaphores() const { return m_hItems != nullptr; }

private:
    bool Insert(CQorMsg* message, DWORD timeoutMs, bool atFront);
    void CloseSemaphores();

    CRITICAL_SECTION m_csList;
    std::deque<CQorMsg*> m_Messages;
    HANDLE m_hItems = nullptr;
    HANDLE m_hFree = nullptr;
};

class CQorDiscardQueue : public CQorMsgQueue {
public:
    bool Push(CQorMsg* message, DWORD timeoutMs) override;
    bool PushTop(CQorMsg* message, DWORD timeoutMs) override;
};
