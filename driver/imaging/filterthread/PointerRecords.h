// The record a 2169 message points to, taken out of its message: a forwarded-tags message owns
// its record and lets it go (it would free it again when deleted); a plain pointer message only
// names it.
#pragma once

#include "messages/SDKMsgTagC.h"
#include "scanflow/ForwardTagsMessage.h"

inline void* TakePointerRecord(SDKMsgTagLongC& message) {
    if (auto* owning = dynamic_cast<ForwardTagsMessageC*>(&message)) {
        return owning->TakeRecord().release();
    }
    return reinterpret_cast<void*>(message.GetValue());
}
