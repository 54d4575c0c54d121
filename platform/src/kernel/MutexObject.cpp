// Mutexes, and the list of mutexes each thread owns, which the thread's end abandons. The
// list is a thread-local object whose destructor runs at the end of any thread, however it
// was started; a thread whose handle others wait on abandons them earlier, before the handle
// is signalled.
#include "kernel/MutexObject.h"

#include <algorithm>
#include <vector>

#include "processthreadsapi.h"
#include "winerror.h"

namespace tovex::platform {
namespace {

class OwnedMutexes;
// The calling thread's list while it exists; a plain pointer, so that it can be asked about
// at any point of the thread's end, also after the list itself has gone.
thread_local OwnedMutexes* liveOwnedMutexes = nullptr;

class OwnedMutexes {
public:
    OwnedMutexes() { liveOwnedMutexes = this; }
    // The list keeps each owned mutex alive: an owned mutex lasts until its owner releases it
    // or ends, even when every handle to it is closed.
    void Add(std::shared_ptr<MutexObject> mutex, DWORD threadId) {
        entries_.push_back({std::move(mutex), threadId});
    }

    // Removes the entry of the mutex identified by `identity` and hands it back, so that the
    // caller drops it after letting go of its locks.
    std::shared_ptr<MutexObject> Remove(std::pair<std::uint64_t, std::uint64_t> identity) {
        auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.mutex->Identity() == identity; });
        if (entry == entries_.end())
            return nullptr;
        auto mutex = std::move(entry->mutex);
        entries_.erase(entry);
        return mutex;
    }

    void AbandonAll() {
        std::vector<Entry> ending = std::move(entries_);
        entries_.clear();
        for (Entry& entry : ending)
            entry.mutex->Abandon(entry.threadId);
    }

    ~OwnedMutexes() {
        AbandonAll();
        liveOwnedMutexes = nullptr;
    }

private:
    struct Entry {
        std::shared_ptr<MutexObject> mutex;
        DWORD threadId;
    };
    std::vector<Entry> entries_;
};

OwnedMutexes& ThisThreadsMutexes() {
    static thread_local OwnedMutexes owned;
    return owned;
}

}  // namespace

void AbandonMutexesOfEndingThread() {
    if (liveOwnedMutexes != nullptr)
        liveOwnedMutexes->AbandonAll();
}

ObjectState MutexObject::InitialState(bool owned) {
    ObjectState state{};
    if (owned) {
        state.mutex.ownerProcess = CurrentProcessRecord();
        state.mutex.ownerThread = GetCurrentThreadId();
        state.mutex.recursion = 1;
    }
    return state;
}

void MutexObject::AdoptInitialOwnership() {
    ThisThreadsMutexes().Add(shared_from_this(), GetCurrentThreadId());
}

DWORD MutexObject::Release() {
    const DWORD self = GetCurrentThreadId();
    std::shared_ptr<MutexObject> released;  // dropped once the locks are let go
    return ChangeState([&](ObjectState& state) -> DWORD {
        MutexState& mutex = state.mutex;
        if (!IsOwnedBy(mutex, self))
            return ERROR_NOT_OWNER;
        if (--mutex.recursion == 0) {
            mutex.ownerProcess = ProcessRecord{};
            mutex.ownerThread = 0;
            released = ThisThreadsMutexes().Remove(Identity());
        }
        return ERROR_SUCCESS;
    });
}

void MutexObject::Abandon(DWORD threadId) {
    ChangeState([&](ObjectState& state) {
        MutexState& mutex = state.mutex;
        if (!IsOwnedBy(mutex, threadId))
            return false;
        mutex.ownerProcess = ProcessRecord{};
        mutex.ownerThread = 0;
        mutex.recursion = 0;
        mutex.abandoned = 1;
        return true;
    });
}

bool MutexObject::IsOwnedBy(const MutexState& mutex, DWORD threadId) const {
    return mutex.ownerProcess == CurrentProcessRecord() && mutex.ownerThread == threadId;
}

bool MutexObject::IsSignaledFor(DWORD threadId) const {
    const MutexState& mutex = State().mutex;
    if (mutex.ownerProcess.id == 0 || IsOwnedBy(mutex, threadId))
        return true;
    if (Segment() == nullptr)
        return false;
    // The owner may be another process that has died.
    Segment()->ForgetEndedProcesses();
    return mutex.ownerProcess.id == 0;
}

TakeResult MutexObject::TakeFor(DWORD threadId) {
    if (!IsSignaledFor(threadId))
        return TakeResult::NotAvailable;
    MutexState& mutex = State().mutex;
    if (mutex.ownerProcess.id != 0) {
        ++mutex.recursion;
        return TakeResult::Taken;
    }
    mutex.ownerProcess = CurrentProcessRecord();
    mutex.ownerThread = threadId;
    mutex.recursion = 1;
    const bool abandoned = mutex.abandoned != 0;
    mutex.abandoned = 0;
    ThisThreadsMutexes().Add(shared_from_this(), threadId);
    return abandoned ? TakeResult::TakenAbandoned : TakeResult::Taken;
}

}  // namespace tovex::platform
