// Kernel objects behind HANDLEs: the handle table, and what every waitable object (events,
// mutexes, semaphores, threads, processes, message queues, devices, the stand-in's own locks)
// offers the one wait engine (kernel/WaitEngine.h). Internal to the stand-in library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "windef.h"
#include "minwinbase.h"

namespace tovex::platform {

enum class ObjectKind {
    Event,
    Mutex,
    Semaphore,
    Thread,
    Process,
    File,
    FileMapping,
    FindFile,
    Device,
    MessageQueue,
    Other,
};

class SharedSegment;
struct WaitBlock;

// The futex wakes that a change made under KernelLock() owes the threads it roused, made
// once the lock is let go (by the destructor at the latest), so that a woken thread does not
// run straight into the lock its waker still holds. A woken wait may meanwhile have ended on
// its own; a late wake then finds nobody on the word, or makes a later wait of the same thread
// look again, which every wait does anyway.
class DeferredWakes {
public:
    DeferredWakes() = default;
    DeferredWakes(const DeferredWakes&) = delete;
    DeferredWakes& operator=(const DeferredWakes&) = delete;
    ~DeferredWakes() { WakeNow(); }

    // With KernelLock() held: the word is woken later, or at once when the list is full.
    void Add(std::uint32_t* word);
    // Without KernelLock() held.
    void WakeNow();

private:
    static constexpr std::size_t kCapacity = 8;
    std::uint32_t* words_[kCapacity] = {};
    std::size_t count_ = 0;
};

// The lock that guards the state of every in-process waitable object, so that a wait on
// several objects sees and takes them at one instant. Held only briefly; never held while
// calling out of the stand-in. A named object's segment lock is always taken after it.
std::mutex& KernelLock();

// What a wait got from an object it looked at. An object either is taken (and the wait ends)
// or is not available; there is no third reading.
enum class TakeResult {
    NotAvailable,
    Taken,
    TakenAbandoned,  // a mutex whose owner ended without releasing it
};

class KernelObject {
public:
    explicit KernelObject(ObjectKind kind) : kind_(kind) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    ObjectKind Kind() const { return kind_; }

    // --- Waiting. Every call below is made with KernelLock() held and, for an object with
    // SharedState(), that segment's lock too. ---
    virtual bool IsWaitable() const { return false; }
    // True when a wait by `threadId` would be satisfied now.
    virtual bool IsSignaledFor(DWORD /*threadId*/) const { return false; }
    // Looks at the object and, when it is signalled for `threadId`, takes it for that wait in
    // the same step (an auto-reset event resets, a semaphore counts down, a mutex becomes
    // owned). After IsSignaledFor answered true under the same locks, never NotAvailable.
    virtual TakeResult TakeFor(DWORD threadId) {
        return IsSignaledFor(threadId) ? TakeResult::Taken : TakeResult::NotAvailable;
    }
    // The segment whose lock guards a state shared with other processes; null for none. A
    // change in any process moves the segment's change word, which the wait sleeps on too.
    virtual SharedSegment* SharedState() const { return nullptr; }
    // Something this process does not see (the host, another process's end) may change the
    // state without any word: waits that include the object look at it again every
    // millisecond.
    virtual bool NeedsPolling() const { return false; }
    // Whether a change from outside the process may come now (another live process holds the
    // object, a process runs). Asked only when the clock auto-advances: a wait that may be
    // ended from outside holds the clock like a running thread.
    virtual bool MayChangeFromOutside() const { return NeedsPolling(); }
    // Equal for two handles to one object, also when each opened a named object by its name.
    virtual std::pair<std::uint64_t, std::uint64_t> Identity() const {
        return {0, reinterpret_cast<std::uintptr_t>(this)};
    }

    // Tells every thread waiting on this object to look at the state again. Call after
    // changing the state, with KernelLock() held.
    void WakeWaiters();
    // The same, with the futex wakes left to `wakes`, which makes them after the caller has
    // let KernelLock() go.
    void WakeWaiters(DeferredWakes& wakes);

private:
    friend class WaitEngine;
    ObjectKind kind_;
    std::vector<WaitBlock*> waiters_;  // guarded by KernelLock()
};

// A waitable for the stand-in's own waits on state guarded by KernelLock(): signalled while
// `ready` holds. Whoever changes that state calls WakeWaiters().
class ConditionObject final : public KernelObject {
public:
    explicit ConditionObject(std::function<bool()> ready)
        : KernelObject(ObjectKind::Other), ready_(std::move(ready)) {}
    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD /*threadId*/) const override { return ready_(); }

private:
    std::function<bool()> ready_;
};

// --- Handles. ---

// Adds an object and returns its new handle. Handle values are never reused, so a closed
// handle stays invalid.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object behind a handle, or null (a pseudo handle resolves through its resolver).
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// The object behind a handle if it is of `kind`; else null. Sets no error.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle, ObjectKind kind) {
    auto object = LookupHandle(handle);
    if (!object || object->Kind() != kind)
        return nullptr;
    return std::static_pointer_cast<T>(object);
}
// Removes a handle; returns the object it held (null if the handle was not open).
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);

// Pseudo handles (GetCurrentThread, GetCurrentProcess) resolve to the calling thread's or
// process's object when looked up.
void RegisterPseudoHandle(HANDLE pseudo, std::function<std::shared_ptr<KernelObject>()> resolve);

}  // namespace tovex::platform
