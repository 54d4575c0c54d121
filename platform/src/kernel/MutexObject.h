// A mutex: owned by one thread at a time, recursively. When the owning thread ends without
// releasing it (or its process dies, for a named one) it becomes abandoned, and the next
// thread to take it learns so from WAIT_ABANDONED.
#pragma once

#include <memory>

#include "kernel/SyncObject.h"

namespace tovex::platform {

class MutexObject : public SyncObject, public std::enable_shared_from_this<MutexObject> {
public:
    // The calling thread owns a mutex made with `owned` set.
    static ObjectState InitialState(bool owned);
    MutexObject(std::shared_ptr<SharedSegment> segment, const ObjectState& initial)
        : SyncObject(ObjectKind::Mutex, std::move(segment), initial) {}

    // Records that the calling thread owns this new mutex from the start, so that its end
    // abandons the mutex.
    void AdoptInitialOwnership();
    // Releases one level of the calling thread's ownership: 0, or ERROR_NOT_OWNER.
    DWORD Release();
    // Called as the owning thread `threadId` ends.
    void Abandon(DWORD threadId);

    bool IsSignaledFor(DWORD threadId) const override;
    TakeResult TakeFor(DWORD threadId) override;

private:
    bool IsOwnedBy(const MutexState& mutex, DWORD threadId) const;
};

// Abandons every mutex the calling thread owns: the thread is ending. Safe at any point of
// the thread's end, also after its thread-local objects have gone.
void AbandonMutexesOfEndingThread();

}  // namespace tovex::platform
