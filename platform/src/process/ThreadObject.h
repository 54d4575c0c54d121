// The kernel object behind a thread handle: a thread of this process made by CreateThread or
// met through GetCurrentThread, or the first thread of a program that CreateProcessA started.
// Its handle is signalled when the thread ends, and keeps the exit code after that.
#pragma once

#include <atomic>

#include "kernel/KernelObject.h"

namespace tovex::platform {

class ThreadObject : public KernelObject {
public:
    // `inAnotherProcess`: the first thread of a started program, which ends in real time.
    explicit ThreadObject(bool inAnotherProcess = false)
        : KernelObject(ObjectKind::Thread), inAnotherProcess_(inAnotherProcess) {}

    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD /*threadId*/) const override { return finished_; }
    bool MayChangeFromOutside() const override { return inAnotherProcess_ && !finished_; }

    // The system's id of the thread; 0 until the thread has reported it.
    DWORD Id() const { return id_.load(); }
    void SetId(DWORD id);
    // Waits until the new thread has reported its id.
    DWORD WaitForId();

    // Marks the thread ended with `exitCode` and wakes its waiters; later calls change
    // nothing, so the first end reported is the one kept.
    void Finish(DWORD exitCode);
    // The same, for a caller that holds KernelLock().
    void FinishLocked(DWORD exitCode);
    // STILL_ACTIVE while the thread runs.
    DWORD ExitCode() const;

    // The code ExitThread asked for, used when the thread's stack has unwound.
    void SetRequestedExitCode(DWORD exitCode) { requestedExitCode_.store(exitCode); }
    DWORD RequestedExitCode() const { return requestedExitCode_.load(); }

    int Priority() const { return priority_.load(); }
    void SetPriority(int priority) { priority_.store(priority); }

    // A thread made with CREATE_SUSPENDED waits before its routine until resumed.
    void Suspend();
    // Returns the suspend count before the call.
    DWORD Resume();
    void WaitWhileSuspended();

private:
    const bool inAnotherProcess_;
    std::atomic<DWORD> id_{0};
    std::atomic<DWORD> requestedExitCode_{0};
    std::atomic<int> priority_{0};
    // Guarded by KernelLock().
    bool finished_ = false;
    DWORD exitCode_ = 0;
    DWORD suspendCount_ = 0;
    // The start-up waits go through the wait engine like every other wait.
    ConditionObject idKnown_{[this] { return id_.load() != 0; }};
    ConditionObject resumed_{[this] { return suspendCount_ == 0; }};
};

// What an ending thread lets go of before its handle is signalled, as on Windows, where a
// thread's resources are freed before its exit code is set and its object signalled: the
// mutexes it owns become abandoned, then each step that a service family keeping something
// per thread added (the message queue) runs. Runs on the ending thread; safe at any point of
// its end.
void ReleaseEndingThread();
// Adds a step to ReleaseEndingThread, once per family (a few at most).
void AddThreadEndStep(void (*step)());

}  // namespace tovex::platform
