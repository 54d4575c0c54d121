// A queue with a byte budget: the writer of a data message is paused (after its message is
// queued) while the queue holds more data bytes than its maximum. Other messages never count.
// Until SetMaxBytes is called the maximum is 0, so every data message holds its writer until the
// reader has taken it.
//
// A cancel (CancelWaits) wakes a paused writer at once and keeps every later pause from waiting
// until ResumeWaits, so that a scan that is being cancelled can always run to its end.
#pragma once

#include <windows.h>

#include "queues/MaxCountSemaphore.h"
#include "queues/SDKQueueC.h"

class SDKMaxByteQueueC : public SDKQueueC {
public:
    SDKMaxByteQueueC();
    ~SDKMaxByteQueueC() override;

    // Takes the message and gives its data bytes back to the budget.
    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;
    // Appends the message, then pauses while the budget is exceeded.
    void PutBuffer(SDKMsgC* message) override;

    // The maximum in bytes; MaxCountSemaphore::NoLimit never pauses.
    void SetMaxBytes(DWORD maximum);
    DWORD GetMaxBytes() { return m_maxBytes.Max(); }
    // The data bytes the queue holds now.
    DWORD GetBytes() { return m_maxBytes.Count(); }

    void CancelWaits();
    void ResumeWaits();
    bool IsCancelled();

protected:
    HANDLE CancelEvent() const { return m_hCancelEvent; }

private:
    MaxCountSemaphore m_maxBytes;
    HANDLE m_hCancelEvent;
};
