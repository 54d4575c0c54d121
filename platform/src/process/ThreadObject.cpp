// Thread objects: their end, exit code, priority and the start of suspended threads.
#include "process/ThreadObject.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "kernel/MutexObject.h"
#include "kernel/WaitEngine.h"

namespace tovex::platform {
namespace {

// Slots fill from the front and are never emptied, so an added step runs at each later thread end.
// They are atomic because ending threads may read them while another thread adds a step.
std::array<std::atomic<void (*)()>, 4> threadEndSteps{};

}  // namespace

void AddThreadEndStep(void (*step)()) {
    for (auto& slot : threadEndSteps) {
        void (*expected)() = nullptr;
        // The exchange claims a slot only while it is still null; if another step got there first,
        // the search moves on.
        if (slot.load() == step || slot.compare_exchange_strong(expected, step))
            return;
    }
    std::abort();  // more families than slots: a build-time mistake
}

void ReleaseEndingThread() {
    AbandonMutexesOfEndingThread();
    for (auto& slot : threadEndSteps) {
        if (auto step = slot.load())
            step();
    }
}

void ThreadObject::SetId(DWORD id) {
    std::lock_guard lock(KernelLock());
    // Stored before the wake, because idKnown_ holds only once the id is nonzero.
    id_.store(id);
    idKnown_.WakeWaiters();
}

DWORD ThreadObject::WaitForId() {
    KernelObject* const known[] = {&idKnown_};
    WaitForObjects(known, false, INFINITE);
    return id_.load();
}

void ThreadObject::Finish(DWORD exitCode) {
    std::lock_guard lock(KernelLock());
    FinishLocked(exitCode);
}

void ThreadObject::FinishLocked(DWORD exitCode) {
    if (finished_)
        return;
    finished_ = true;
    exitCode_ = exitCode;
    WakeWaiters();
}

DWORD ThreadObject::ExitCode() const {
    std::lock_guard lock(KernelLock());
    return finished_ ? exitCode_ : STILL_ACTIVE;
}

void ThreadObject::Suspend() {
    std::lock_guard lock(KernelLock());
    ++suspendCount_;
}

DWORD ThreadObject::Resume() {
    std::lock_guard lock(KernelLock());
    // With a count of 2 this returns 2 and leaves 1, so resumed_ does not hold yet and the thread
    // stays waiting; with 0 it returns 0 and the unsigned count does not wrap.
    const DWORD previous = suspendCount_;
    if (suspendCount_ > 0)
        --suspendCount_;
    resumed_.WakeWaiters();
    return previous;
}

void ThreadObject::WaitWhileSuspended() {
    KernelObject* const resumed[] = {&resumed_};
    WaitForObjects(resumed, false, INFINITE);
}

}  // namespace tovex::platform
