// Waits that include named objects.
#include "kernel/SyncWait.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "kernel/SyncObject.h"
#include "processthreadsapi.h"
#include "tovex/clock.h"

namespace tovex::platform {
namespace {

// Sends a wait without named objects to WaitForObjects and runs the others as a polling loop: one
// look under KernelLock() and the segments' locks, then a sleep of at most kPollInterval with all
// of them let go. The segments are collected and sorted once, before the loop, and each round
// locks that same list. TryTake looks and takes within one hold of the locks.
constexpr auto kPollInterval = std::chrono::milliseconds(1);

SyncObject* AsNamedObject(KernelObject* object) {
    auto* sync = dynamic_cast<SyncObject*>(object);
    return sync != nullptr && sync->Segment() != nullptr ? sync : nullptr;
}

// Every distinct segment once, in the order all processes take their locks.
std::vector<SharedSegment*> SegmentsInLockOrder(std::span<KernelObject* const> objects) {
    std::vector<SharedSegment*> segments;
    for (KernelObject* object : objects) {
        if (SyncObject* named = AsNamedObject(object))
            segments.push_back(named->Segment());
    }
    auto byOrder = [](SharedSegment* a, SharedSegment* b) {
        return a->LockOrder() < b->LockOrder();
    };
    auto sameOrder = [](SharedSegment* a, SharedSegment* b) {
        return a->LockOrder() == b->LockOrder();
    };
    std::sort(segments.begin(), segments.end(), byOrder);
    // Two entries can lead to one named object, and locking both would take the same lock twice.
    // unique drops only neighbours, hence the sort first: orders (1,7), (1,3), (1,7) become (1,3),
    // (1,7).
    segments.erase(std::unique(segments.begin(), segments.end(), sameOrder), segments.end());
    return segments;
}

class SegmentLocks {
public:
    explicit SegmentLocks(const std::vector<SharedSegment*>& segments) : segments_(segments) {
        for (SharedSegment* segment : segments_)
            segment->Lock();
    }
    ~SegmentLocks() {
        for (auto it = segments_.rbegin(); it != segments_.rend(); ++it)
            (*it)->Unlock();
    }
    SegmentLocks(const SegmentLocks&) = delete;
    SegmentLocks& operator=(const SegmentLocks&) = delete;

private:
    // A reference, so the list must outlive the guard and stay unchanged until the destructor has
    // unlocked it.
    const std::vector<SharedSegment*>& segments_;
};

bool IsSignaled(KernelObject* object, DWORD threadId) {
    if (auto* sync = dynamic_cast<SyncObject*>(object))
        return sync->IsSignaledLocked(threadId);
    return object->IsSignaledFor(threadId);
}

bool Take(KernelObject* object, DWORD threadId) {
    if (auto* sync = dynamic_cast<SyncObject*>(object))
        return sync->SatisfyLocked(threadId);
    return object->Satisfy(threadId);
}

// One look at the objects, with every lock held: the wait's result if it is satisfied.
std::optional<DWORD> TryTake(std::span<KernelObject* const> objects, bool waitAll, DWORD threadId) {
    if (!waitAll) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // The lowest signalled index wins and later objects stay untouched: if index 1 is the
            // first one signalled and its Take reports abandonment, the result is WAIT_ABANDONED_0
            // + 1.
            if (IsSignaled(objects[i], threadId)) {
                const bool abandoned = Take(objects[i], threadId);
                return static_cast<DWORD>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
            }
        }
        return std::nullopt;
    }
    if (!std::all_of(objects.begin(), objects.end(),
                     [threadId](KernelObject* o) { return IsSignaled(o, threadId); }))
        return std::nullopt;
    DWORD result = WAIT_OBJECT_0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Take stands first in the condition so that it runs for every object; with the operands
        // swapped, those after the first abandoned one would not be taken. If 1 and 2 of three are
        // abandoned, the result stays WAIT_ABANDONED_0 + 1.
        if (Take(objects[i], threadId) && result == WAIT_OBJECT_0)
            result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
    return result;
}

DWORD WaitIncludingNamedObjects(std::span<KernelObject* const> objects, bool waitAll,
                                DWORD timeoutMs) {
    const DWORD self = GetCurrentThreadId();
    const bool forever = timeoutMs == INFINITE;
    const std::uint64_t deadline = forever ? 0 : Clock::NowMs() + timeoutMs;
    const std::vector<SharedSegment*> segments = SegmentsInLockOrder(objects);

    for (;;) {
        {
            // KernelLock() comes before the segment locks, as in SyncObject::ChangeState; the
            // opposite order could deadlock the two.
            std::lock_guard kernel(KernelLock());
            SegmentLocks locks(segments);
            if (auto result = TryTake(objects, waitAll, self))
                return *result;
        }
        // Tested after the look, so a timeout of 0 still takes what is ready.
        if (!forever && Clock::NowMs() >= deadline)
            return WAIT_TIMEOUT;
        auto until = std::chrono::steady_clock::now() + kPollInterval;
        if (!forever)
            until = std::min(until, Clock::RealInstant(deadline));
        std::this_thread::sleep_until(until);
    }
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> ObjectIdentity(KernelObject* object) {
    if (auto* sync = dynamic_cast<SyncObject*>(object))
        return sync->Identity();
    return {0, reinterpret_cast<std::uintptr_t>(object)};
}

DWORD WaitForKernelObjects(std::span<KernelObject* const> objects, bool waitAll, DWORD timeoutMs) {
    const bool includesNamed = std::any_of(objects.begin(), objects.end(), [](KernelObject* o) {
        return AsNamedObject(o) != nullptr;
    });
    if (!includesNamed)
        return WaitForObjects(objects, waitAll, timeoutMs);
    return WaitIncludingNamedObjects(objects, waitAll, timeoutMs);
}

}  // namespace tovex::platform
