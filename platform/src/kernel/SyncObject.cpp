// The shared part of events, mutexes and semaphores.
#include "kernel/SyncObject.h"

namespace tovex::platform {

SyncObject::SyncObject(ObjectKind kind, std::shared_ptr<SharedSegment> segment,
                       const ObjectState& initial)
    : KernelObject(kind), segment_(std::move(segment)), localState_(initial) {}

bool SyncObject::IsSignaledFor(DWORD threadId) const {
    SegmentLockGuard shared(segment_.get());
    return IsSignaledLocked(threadId);
}

bool SyncObject::Satisfy(DWORD threadId) {
    SegmentLockGuard shared(segment_.get());
    // Another process may have taken a named object since it was seen signalled.
    if (!IsSignaledLocked(threadId))
        return false;
    return SatisfyLocked(threadId);
}

std::pair<std::uint64_t, std::uint64_t> SyncObject::Identity() const {
    if (segment_ != nullptr)
        return segment_->LockOrder();
    return {0, reinterpret_cast<std::uintptr_t>(this)};
}

ObjectState& SyncObject::State() const {
    return segment_ != nullptr ? segment_->State() : localState_;
}

}  // namespace tovex::platform
