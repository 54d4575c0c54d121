// The threshold layer of the scan queue's fix-up chain. It converts nothing: a reader gets the
// deferral layer's messages unchanged. What it adds is a line in the debug log for every message
// the scan side puts into the queue, below the layers above it.
#pragma once

#include <windows.h>

#include "fixup/SDKDeferErrorQueueC.h"

class SDKThresholdQueueC : public SDKDeferErrorQueueC {
public:
    void PutBuffer(SDKMsgC* message) override;
};
