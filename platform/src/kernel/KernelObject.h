// Kernel objects behind HANDLEs: the handle table and the one wait mechanism that every
// waitable object (events, mutexes, semaphores, threads, processes, message queues, devices)
// shares. Internal to the stand-in library.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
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

struct WaitBlock;

// The lock that guards the state of every in-process waitable object, so that a wait on
// several objects sees and takes them at one instant. Held only briefly; never held while
// calling out of the stand-in.
std::mutex& KernelLock();

class KernelObject {
public:
    explicit KernelObject(ObjectKind kind) : kind_(kind) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    ObjectKind Kind() const { return kind_; }

    // --- Waiting. Every call below is made with KernelLock() held. ---
    virtual bool IsWaitable() const { return false; }
    // True when a wait by `threadId` would be satisfied now.
    virtual bool IsSignaledFor(DWORD /*threadId*/) const { return false; }
    // Takes the object for a satisfied wait (an auto-reset event resets, a semaphore counts
    // down, a mutex becomes owned). Returns true when the object was abandoned.
    virtual bool Satisfy(DWORD /*threadId*/) { return false; }
    // Objects whose state lives outside this process cannot notify local waiters; waits
    // that include one look at it again every millisecond.
    virtual bool NeedsPolling() const { return false; }

    // Wakes every thread waiting on this object, so it looks at the state again. Call after
    // changing the state, with KernelLock() held.
    void WakeWaiters();

private:
    friend DWORD WaitForObjects(std::span<KernelObject* const>, bool, DWORD);
    ObjectKind kind_;
    std::vector<WaitBlock*> waiters_;
};

// Waits until one object (waitAll false) or all of them at once (waitAll true) are signalled
// for the calling thread, or until `timeoutMs` (INFINITE for none) passes on the platform
// clock. Returns WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or WAIT_TIMEOUT. The caller has
// validated the objects; an empty list is a plain sleep. Must not be called with
// KernelLock() held.
DWORD WaitForObjects(std::span<KernelObject* const> objects, bool waitAll, DWORD timeoutMs);

// Wakes every waiting thread (the clock moved).
void WakeAllWaiters();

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
