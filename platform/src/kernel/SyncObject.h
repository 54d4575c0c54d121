// What events, mutexes and semaphores have in common: they are waitable, and their state
// lives either in the object (unnamed) or in a segment shared with other processes (named).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "kernel/KernelObject.h"
#include "kernel/ObjectState.h"
#include "kernel/SharedSegment.h"

namespace tovex::platform {

class SyncObject : public KernelObject {
public:
    SyncObject(ObjectKind kind, std::shared_ptr<SharedSegment> segment, const ObjectState& initial);

    bool IsWaitable() const override { return true; }
    SharedSegment* SharedState() const override { return segment_.get(); }
    // Other processes change a named object without waking this one's waiters.
    bool NeedsPolling() const override { return segment_ != nullptr; }
    bool MayChangeFromOutside() const override;
    // Equal for two handles to one object, in any process.
    std::pair<std::uint64_t, std::uint64_t> Identity() const override;

    // Null for an unnamed object.
    SharedSegment* Segment() const { return segment_.get(); }

protected:
    // With the locks held.
    ObjectState& State() const;

    // Runs `change(State())` under KernelLock() and the segment's lock, then wakes this
    // object's waiters so that they look at the new state.
    template <class Change>
    auto ChangeState(Change change) {
        std::lock_guard kernel(KernelLock());
        SegmentLockGuard shared(segment_.get());
        auto result = change(State());
        WakeWaiters();
        return result;
    }

private:
    std::shared_ptr<SharedSegment> segment_;
    mutable ObjectState localState_;
};

}  // namespace tovex::platform
