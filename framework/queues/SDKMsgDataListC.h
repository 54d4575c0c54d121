// A list of data messages with a running total of their sizes, used by the page processing to
// gather a page's data. The total has its own lock, which is never held while a reader waits,
// so a writer can always append while a reader waits for it.
#pragma once

#include <windows.h>

#include "queues/SDKQueueC.h"

class SDKMsgDataVarC;

class SDKMsgDataBaseC;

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
    // The zero bytes Collect puts behind the data (0 at construction; a negative count is 0).
    void SetTailLength(LONG bytes);
    // Every message held, in order, joined into one new data message followed by the tail's zero
    // bytes (its size the data and the tail). With `deleteRemaining` the joined messages are
    // deleted. Null when the message cannot be made or its size does not fit; the list then
    // keeps what it holds.
    SDKMsgDataVarC* Collect(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category);

private:
    CRITICAL_SECTION m_TotalLock;
    LONG m_lTotal = 0;
    LONG m_lTailLength = 0;
    bool m_bDeleteRemaining;
};
