// An event: signalled by SetEvent; a manual-reset event stays signalled until ResetEvent, an
// auto-reset one lets exactly one waiter through and resets itself.
#pragma once

#include "kernel/SyncObject.h"

namespace tovex::platform {

class EventObject : public SyncObject {
public:
    static ObjectState InitialState(bool manualReset, bool signaled);
    EventObject(std::shared_ptr<SharedSegment> segment, const ObjectState& initial)
        : SyncObject(ObjectKind::Event, std::move(segment), initial) {}

    void Set();
    void Reset();

    bool IsSignaledFor(DWORD threadId) const override;
    TakeResult TakeFor(DWORD threadId) override;
};

}  // namespace tovex::platform
