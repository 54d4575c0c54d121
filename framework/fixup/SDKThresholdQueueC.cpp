// The threshold layer: the put side's log line, then the scan queue.
#include "fixup/SDKThresholdQueueC.h"

#include "messages/SDKMsgC.h"
#include "debuglog/SDKDebugLogC.h"

void SDKThresholdQueueC::PutBuffer(SDKMsgC* message) {
    if (message != nullptr) {
        SDKDebugPrint(SDK_DEBUG_UNKNOWN, "SDKThresholdQueueC::PutBuffer %s\n",
                      SDKMsgTypeName(message->GetType()));
    }
    SDKDeferErrorQueueC::PutBuffer(message);
}
