// The kernel object behind a process handle. Its handle is signalled when the process ends.
// A program this process started is reaped by a thread of its own, which records the exit
// status; any other process is watched through a process descriptor, which cannot be
// mistaken for a later process that reuses the id.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <vector>

#include "kernel/KernelObject.h"
#include "process/ThreadObject.h"

namespace tovex::platform {

class ProcessObject : public KernelObject, public std::enable_shared_from_this<ProcessObject> {
public:
    enum class Relation { Self, Child, Other };

    // A program this process started; `descriptor` is its process descriptor, now owned.
    static std::shared_ptr<ProcessObject> AdoptChild(pid_t id, int descriptor);
    // A live child of this process started by CreateProcessA, if `id` is one.
    static std::shared_ptr<ProcessObject> FindChild(pid_t id);
    // Another process, watched through `descriptor` (now owned).
    static std::shared_ptr<ProcessObject> Watch(pid_t id, int descriptor);
    // This process.
    static std::shared_ptr<ProcessObject> Self();

    ProcessObject(pid_t id, int descriptor, Relation relation);
    ~ProcessObject() override;

    // The started program's first thread, ending with it.
    const std::shared_ptr<ThreadObject>& FirstThread() const { return firstThread_; }

    bool IsWaitable() const override { return true; }
    bool IsSignaledFor(DWORD threadId) const override;
    bool NeedsPolling() const override { return relation_ == Relation::Other; }
    // Another process ends in real time, whatever this process's clock does.
    bool MayChangeFromOutside() const override {
        return relation_ != Relation::Self && !HasEndedLocked();
    }

    // STILL_ACTIVE while the process runs; nullopt when it has ended with a code that this
    // system does not tell (a process that is neither ours nor ended by us).
    std::optional<DWORD> ExitCode() const;
    // Kills the process; it then reports `exitCode`. False when it has already ended.
    bool Terminate(UINT exitCode);
    // Whether the process has ended, waiting for that at most `timeoutMs` milliseconds of real
    // time (not this process's clock: the other process does not follow it).
    bool EndsWithin(int timeoutMs) const;

    // The started programs that still run.
    static std::vector<std::shared_ptr<ProcessObject>> RunningChildren();
    pid_t Id() const { return id_; }

private:
    void StartReaper();
    // The calls below are made with KernelLock() held.
    void FinishLocked(DWORD exitCode);
    DWORD ExitCodeFromStatus(const siginfo_t& status) const;
    bool HasEndedLocked() const;

    const pid_t id_;
    const int descriptor_;
    const Relation relation_;
    std::shared_ptr<ThreadObject> firstThread_;
    // Guarded by KernelLock().
    mutable bool finished_ = false;
    DWORD exitCode_ = 0;
    std::optional<UINT> terminatedWith_;
};

// A process descriptor for `id` (close-on-exec), or -1 with errno set.
int OpenProcessDescriptor(pid_t id);

// The Windows exit code of a program that a signal ended: the code Windows gives a program
// that failed the same way (0xC0000005 for an access violation, 3 for abort, ...).
DWORD ExitCodeForSignal(int signal);

}  // namespace tovex::platform
