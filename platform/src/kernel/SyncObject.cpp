// The shared part of events, mutexes and semaphores.
#include "kernel/SyncObject.h"

namespace tovex::platform {

// The accessors branch on segment_: with a segment, the state, the identity and the question of
// outside holders go to it; without one, localState_ and the base class answer.
SyncObject::SyncObject(ObjectKind kind, std::shared_ptr<SharedSegment> segment,
                       const ObjectState& initial)
    : KernelObject(kind), segment_(std::move(segment)), localState_(initial) {}

bool SyncObject::MayChangeFromOutside() const {
    return segment_ != nullptr && segment_->HeldByAnotherProcess();
}

std::pair<std::uint64_t, std::uint64_t> SyncObject::Identity() const {
    if (segment_ != nullptr)
        return segment_->LockOrder();
    return KernelObject::Identity();
}

ObjectState& SyncObject::State() const {
    // A named object bypasses localState_ here, although the constructor fills it.
    return segment_ != nullptr ? segment_->State() : localState_;
}

}  // namespace tovex::platform
