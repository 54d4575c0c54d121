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
    // Other processes wake waits on a named object through its segment's change word.
    SharedSegment* SharedState() const override { return segment_.get(); }
    bool MayChangeFromOutside() const override;
    // Equal for two handles to one object, in any process.
    std::pair<std::uint64_t, std::uint64_t> Identity() const override;

    // Null for an unnamed object.
    SharedSegment* Segment() const { return segment_.get(); }

protected:
    // With the locks held.
    ObjectState& State() const;

    // Runs `change(State())` under KernelLock() and the segment's lock, then wakes this
    // object's waiters, in this process and in others, so that they look at the new state.
    // The waiters of this process are woken once KernelLock() is let go; those sleeping on the
    // segment's change word (of any process) only when one is counted there.
    template <class Change>
    auto ChangeState(Change change) {
        DeferredWakes wakes;
        std::lock_guard kernel(KernelLock());
        bool processesSleep = false;
        auto result = [&] {
            SegmentLockGuard shared(segment_.get());
            if (segment_ != nullptr)
                processesSleep = segment_->NoteChange();
            return change(State());
        }();
        WakeWaiters(wakes);
        // Nobody sleeps on the change word: the system call would wake nobody.
        if (processesSleep)
            segment_->WakeWaitingProcesses();
        return result;
    }

private:
    std::shared_ptr<SharedSegment> segment_;
    mutable ObjectState localState_;
};

}  // namespace tovex::platform
