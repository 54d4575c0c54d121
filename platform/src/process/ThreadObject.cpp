// Thread objects: their end, exit code, priority and the start of suspended threads.
#include "process/ThreadObject.h"

namespace tovex::platform {

void ThreadObject::SetId(DWORD id) {
    {
        std::lock_guard lock(startLock_);
        id_.store(id);
    }
    startChanged_.notify_all();
}

DWORD ThreadObject::WaitForId() {
    std::unique_lock lock(startLock_);
    startChanged_.wait(lock, [this] { return id_.load() != 0; });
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
    std::lock_guard lock(startLock_);
    ++suspendCount_;
}

DWORD ThreadObject::Resume() {
    DWORD previous = 0;
    {
        std::lock_guard lock(startLock_);
        previous = suspendCount_;
        if (suspendCount_ > 0)
            --suspendCount_;
    }
    startChanged_.notify_all();
    return previous;
}

void ThreadObject::WaitWhileSuspended() {
    std::unique_lock lock(startLock_);
    startChanged_.wait(lock, [this] { return suspendCount_ == 0; });
}

}  // namespace tovex::platform
