// Semaphores.
#include "kernel/SemaphoreObject.h"

#include "winerror.h"

namespace tovex::platform {

// Keeps a semaphore's count and, for a named one, the segment's tally of counts each process
// holds. TakeFor and Release change both together, so that the counts of a process that died can
// be given back.
ObjectState SemaphoreObject::InitialState(LONG count, LONG maximum) {
    ObjectState state{};
    state.semaphore.count = count;
    state.semaphore.maximum = maximum;
    return state;
}

DWORD SemaphoreObject::Release(LONG count, LONG& previous) {
    return ChangeState([&](ObjectState& state) -> DWORD {
        SemaphoreState& semaphore = state.semaphore;
        // Summed in 64 bits, since 2147483647 + 1 would overflow a LONG before the comparison.
        if (static_cast<std::int64_t>(semaphore.count) + count > semaphore.maximum)
            return ERROR_TOO_MANY_POSTS;
        previous = semaphore.count;
        semaphore.count += count;
        if (Segment() != nullptr)
            Segment()->NoteCountsReleased(count);
        return ERROR_SUCCESS;
    });
}

bool SemaphoreObject::IsSignaledFor(DWORD /*threadId*/) const {
    // Looks for dead holders only when no count is left; that may raise the count, so it is read
    // again below.
    if (State().semaphore.count == 0 && Segment() != nullptr)
        Segment()->ForgetEndedProcesses();
    return State().semaphore.count > 0;
}

TakeResult SemaphoreObject::TakeFor(DWORD threadId) {
    if (!IsSignaledFor(threadId))
        return TakeResult::NotAvailable;
    --State().semaphore.count;
    if (Segment() != nullptr)
        Segment()->NoteCountTaken();
    return TakeResult::Taken;
}

}  // namespace tovex::platform
