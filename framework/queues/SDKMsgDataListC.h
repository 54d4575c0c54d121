// A list of data messages with a running total of their sizes, used by the page processing to
// gather a page's data. The total has its own lock, which is never held while a reader waits,
// so a writer can always append while a reader waits for it.
#pragma once

#include <windows.h>

#include "queues/SDKQueueC.h"

class SDKMsgDataListC : public SDKQueueC {
public:
    // With `deleteRemaining` the destructor deletes the messages still held.
    explicit SDKMsgDataListC(bool deleteRemaining);
    ~SDKMsgDataListC() override;

    // The first message and its size taken off the total; null after the time-out.
    SDKMsgC* GetBufferData(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category);
    // Appends and adds the message's size (data messages only) to the total.
    void PutBufferData(SDKMsgC* message);
    LONG GetTotal();

private:
    CRITICAL_SECTION m_TotalLock;
    LONG m_lTotal = 0;
    bool m_bDeleteRemaining;
};
