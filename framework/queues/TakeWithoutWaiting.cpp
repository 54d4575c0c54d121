// Taking a message from a queue without waiting.
#include "queues/TakeWithoutWaiting.h"

#include "queues/SDKQueueC.h"
#include "debuglog/SDKDebugLogC.h"

SDKMsgC* TakeWithoutWaiting(SDKQueueC& queue) {
    if (queue.IsEmpty()) {
        return nullptr;
    }
    return queue.GetBuffer(1, nullptr, SDK_DEBUG_SCAN_THRD);
}
