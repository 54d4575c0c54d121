// Synchronisation services: events, mutexes, semaphores, waits and sleeps.
#include <array>
#include <span>
#include <thread>

#include "system/CallFailure.h"
#include "kernel/EventObject.h"
#include "kernel/MutexObject.h"
#include "kernel/NamedObjects.h"
#include "kernel/SemaphoreObject.h"
#include "kernel/WaitEngine.h"
#include "errhandlingapi.h"
#include "synchapi.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;

namespace {

// Makes the object behind CreateXxxA: unnamed, a new named one, or the existing one.
// Null `made` on failure; `existed` tells that the name was already taken.
template <class Object>
HANDLE CreateSyncObject(LPCSTR name, SharedKind kind, const ObjectState& initial,
                        std::shared_ptr<Object>& made, bool& existed) {
    // On failure neither `made` nor `existed` is written, so callers must initialise both.
    SharedSegment::Opening opening = CreateNamedObject(name, kind, initial);
    if (opening.error != ERROR_SUCCESS)
        return FailWith<HANDLE>(opening.error);
    existed = opening.existed;
    made = std::make_shared<Object>(std::move(opening.segment), initial);
    // `made` is copied here, not moved, because CreateMutexA still uses the object after the
    // handle exists.
    return HandOut(made, existed);
}

// Nothing in the arguments reveals the object type, so callers name it explicitly. Opening has no
// initial state to offer and passes an empty one.
template <class Object>
HANDLE OpenSyncObject(LPCSTR name, SharedKind kind) {
    SharedSegment::Opening opening = OpenNamedObject(name, kind);
    if (opening.error != ERROR_SUCCESS)
        return FailWith<HANDLE>(opening.error);
    return InsertHandle(std::make_shared<Object>(std::move(opening.segment), ObjectState{}));
}

}  // namespace

// --- Events. ---

HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES /*lpEventAttributes*/, BOOL bManualReset,
                           BOOL bInitialState, LPCSTR lpName) try {
    // Fixes the template's object type and receives the pointer; neither local is read afterwards.
    std::shared_ptr<EventObject> event;
    bool existed = false;
    return CreateSyncObject(
        lpName, SharedKind::Event,
        EventObject::InitialState(bManualReset != FALSE, bInitialState != FALSE), event, existed);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HANDLE WINAPI OpenEventA(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, LPCSTR lpName) try {
    return OpenSyncObject<EventObject>(lpName, SharedKind::Event);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI SetEvent(HANDLE hEvent) {
    // The shared pointer keeps the event alive until Set returns, even if another thread closes
    // the handle meanwhile.
    auto event = LookupHandleAs<EventObject>(hEvent, tovex::platform::ObjectKind::Event);
    if (!event)
        return FailWith(ERROR_INVALID_HANDLE);
    event->Set();
    return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
    auto event = LookupHandleAs<EventObject>(hEvent, tovex::platform::ObjectKind::Event);
    if (!event)
        return FailWith(ERROR_INVALID_HANDLE);
    event->Reset();
    return TRUE;
}

// --- Mutexes. ---

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES /*lpMutexAttributes*/, BOOL bInitialOwner,
                           LPCSTR lpName) try {
    std::shared_ptr<MutexObject> mutex;
    bool existed = false;
    // The ownership flag goes into the initial state, and the creator then adopts the mutex as a
    // second step. If the name was already taken, the caller gets a handle only and must wait for
    // the mutex to own it.
    HANDLE handle =
        CreateSyncObject(lpName, SharedKind::Mutex,
                         MutexObject::InitialState(bInitialOwner != FALSE), mutex, existed);
    // Opening an existing mutex never takes it.
    if (mutex && bInitialOwner && !existed)
        mutex->AdoptInitialOwnership();
    return handle;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HANDLE WINAPI OpenMutexA(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/, LPCSTR lpName) try {
    return OpenSyncObject<MutexObject>(lpName, SharedKind::Mutex);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    auto mutex = LookupHandleAs<MutexObject>(hMutex, tovex::platform::ObjectKind::Mutex);
    if (!mutex)
        return FailWith(ERROR_INVALID_HANDLE);
    if (DWORD error = mutex->Release(); error != ERROR_SUCCESS)
        return FailWith(error);
    return TRUE;
}

// --- Semaphores. ---

HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES /*lpSemaphoreAttributes*/, LONG lInitialCount,
                               LONG lMaximumCount, LPCSTR lpName) try {
    // An initial count of 0 with a maximum of 1 is accepted, 2 with 1 is refused. This runs before
    // the name lookup, so the counts must be valid even when the semaphore already exists.
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount)
        return FailWith<HANDLE>(ERROR_INVALID_PARAMETER);
    std::shared_ptr<SemaphoreObject> semaphore;
    bool existed = false;
    return CreateSyncObject(lpName, SharedKind::Semaphore,
                            SemaphoreObject::InitialState(lInitialCount, lMaximumCount), semaphore,
                            existed);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HANDLE WINAPI OpenSemaphoreA(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/,
                             LPCSTR lpName) try {
    return OpenSyncObject<SemaphoreObject>(lpName, SharedKind::Semaphore);
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
    auto semaphore =
        LookupHandleAs<SemaphoreObject>(hSemaphore, tovex::platform::ObjectKind::Semaphore);
    if (!semaphore)
        return FailWith(ERROR_INVALID_HANDLE);
    // Zero is refused as well, so a release cannot serve to read the count without changing it.
    if (lReleaseCount <= 0)
        return FailWith(ERROR_INVALID_PARAMETER);
    // Kept in a local and copied out only after success, so a failed release leaves the caller's
    // variable untouched.
    LONG previous = 0;
    if (DWORD error = semaphore->Release(lReleaseCount, previous); error != ERROR_SUCCESS)
        return FailWith(error);
    if (lpPreviousCount != nullptr)
        *lpPreviousCount = previous;
    return TRUE;
}

// --- Waits and sleeps. ---

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    // A wait for one is a list of one, so both calls share the same checks and results; the
    // parameter's address stays valid for the whole call.
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                    DWORD dwMilliseconds) {
    // The upper limit also keeps the loop below inside the two fixed arrays.
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || lpHandles == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    // The shared pointers keep every object alive while the wait runs, even if another
    // thread closes a handle. At most MAXIMUM_WAIT_OBJECTS: no allocation per wait.
    std::array<std::shared_ptr<KernelObject>, MAXIMUM_WAIT_OBJECTS> held;
    // The wait engine takes plain pointers, while `held` owns the objects. Both keep the caller's
    // order, so index i in the result refers to lpHandles[i].
    std::array<KernelObject*, MAXIMUM_WAIT_OBJECTS> objects{};
    for (DWORD i = 0; i < nCount; ++i) {
        held[i] = LookupHandle(lpHandles[i]);
        // One bad handle fails the whole call before the wait begins, so none of the other objects
        // has been taken by then.
        if (!held[i] || !held[i]->IsWaitable())
            return FailWith(ERROR_INVALID_HANDLE, WAIT_FAILED);
        objects[i] = held[i].get();
    }
    // Covers only the first nCount entries; the rest of the array is null.
    const std::span<KernelObject* const> waited(objects.data(), nCount);
    // Only a wait for all refuses duplicates; a wait for any may name an object twice.
    if (bWaitAll) {
        // Two handles to one object cannot be waited for together.
        for (std::size_t i = 0; i < waited.size(); ++i) {
            for (std::size_t j = i + 1; j < waited.size(); ++j) {
                // Compares identities, not pointers: creating or opening the same name twice makes
                // two separate objects in this process that stand for one shared thing, which a
                // pointer comparison would miss.
                if (waited[i]->Identity() == waited[j]->Identity())
                    return FailWith(ERROR_INVALID_PARAMETER, WAIT_FAILED);
            }
        }
    }
    // The handles are validated by now, as the wait engine requires, and its result goes back
    // unchanged.
    return WaitForObjects(waited, bWaitAll != FALSE, dwMilliseconds);
}

void WINAPI Sleep(DWORD dwMilliseconds) {
    // Zero only gives up the rest of the time slice and never enters the wait engine, so the
    // thread does not count as waiting for the auto-advancing clock.
    if (dwMilliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    // With no objects only the timeout can end this wait, so its result carries no news and is
    // dropped. INFINITE therefore sleeps for good.
    WaitForObjects({}, false, dwMilliseconds);
}

// The alertable flag is ignored, so the full time always passes, and 0 is the result that reports
// this.
DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL /*bAlertable*/) {
    Sleep(dwMilliseconds);
    return 0;
}
