// A counting semaphore with a maximum: each satisfied wait takes one count, ReleaseSemaphore
// gives counts back but never beyond the maximum.
#pragma once

#include "kernel/SyncObject.h"

namespace tovex::platform {

class SemaphoreObject : public SyncObject {
public:
    static ObjectState InitialState(LONG count, LONG maximum);
    SemaphoreObject(std::shared_ptr<SharedSegment> segment, const ObjectState& initial)
        : SyncObject(ObjectKind::Semaphore, std::move(segment), initial) {}

    // Adds `count` (> 0) and returns 0 with the count before, or ERROR_TOO_MANY_POSTS when
    // the maximum would be passed, changing nothing.
    DWORD Release(LONG count, LONG& previous);

    // A count that a dead process took comes back when a waiter finds none left.
    bool IsSignaledFor(DWORD threadId) const override;
    TakeResult TakeFor(DWORD threadId) override;
};

}  // namespace tovex::platform
