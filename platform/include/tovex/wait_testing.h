// Test hooks of the stand-in's waits: the auto-advancing clock, the threads it waits for, and
// a way to learn that a thread has reached its wait.
//
// The auto-advancing clock stands still while any thread that counts can run, and once none
// can, it jumps to the earliest deadline of any wait in the process and wakes the waits that
// are due. Waiting means waiting in the stand-in: a wait on handles, Sleep, a message wait, a
// critical section, an overlapped result, a suspended start. The rules:
// - Known threads count: the threads CreateThread made, TestThreads, and the threads that
//   hold a KnownThread (AutoAdvancingClock makes the test's own thread one). A known thread
//   counts as running unless it waits in the stand-in.
// - Any other thread (std::thread, the stand-in's helper threads) counts only from the moment
//   something in the stand-in wakes it from a wait (another thread, or a jump of the clock)
//   until it waits in the stand-in again or ends. Before its first wait it runs unseen (time
//   may jump before it has even started: tests start their threads as TestThreads), and the
//   deadlines of its waits are jump targets like any other.
// - A thread that counts and is blocked anywhere outside the stand-in (a std::mutex, a join, a
//   read from a pipe, a busy loop, WaitUntilThreadWaits) counts as running: time never jumps
//   under it. So a test that waits for a thread of its own while that thread waits for time
//   to pass waits on its handle (WaitForSingleObject), never joins it.
// - A known thread's wait that another process can end (an object another live process holds,
//   a process) counts as running too: the other process moves in real time, not in this
//   process's virtual time.
// - A thread that another thread has woken counts as running from that moment, before it has
//   even been scheduled, so time never jumps past a thread that is about to run.
// Time never runs by itself in this mode: a wait with no deadline ends only when something
// ends it, and a test whose threads all wait for nothing hangs (ctest's time-out ends it).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "tovex/export.h"
#include "windef.h"

namespace tovex::platform {

// Counts the calling thread among the known threads for the object's lifetime (nested
// objects count once).
class TOVEX_EXPORT KnownThread {
public:
    KnownThread();
    ~KnownThread();
    KnownThread(const KnownThread&) = delete;
    KnownThread& operator=(const KnownThread&) = delete;
};

// A thread for tests that the clock knows from the moment it is made (a thread that made
// itself known when it starts would come too late: time could jump before). join() waits in the
// stand-in, so that the joining thread counts as waiting meanwhile; the destructor joins.
class TOVEX_EXPORT TestThread {
public:
    explicit TestThread(std::function<void()> body);
    ~TestThread();
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    void join();
    // The thread's id, for WaitUntilThreadWaits.
    DWORD Id() const { return id_; }

private:
    struct Ending;
    std::shared_ptr<Ending> ending_;
    DWORD id_ = 0;
    std::thread thread_;
};

// Runs the clock in auto-advance mode for the object's lifetime, with the creating thread
// known; afterwards the clock is back in the mode it had (running at its scale from where it
// stood, unless an enclosing AutoAdvancingClock still holds it).
class TOVEX_EXPORT AutoAdvancingClock {
public:
    AutoAdvancingClock();
    ~AutoAdvancingClock();
    AutoAdvancingClock(const AutoAdvancingClock&) = delete;
    AutoAdvancingClock& operator=(const AutoAdvancingClock&) = delete;

private:
    KnownThread self_;
    bool before_;
};

// True once the thread `threadId` (a Windows thread id, as GetCurrentThreadId gives) waits in
// the stand-in and nothing has told it to look again; false if that does not happen within
// `guard` of real time (a guard against a hang, never a way to pass time). Waiting here counts
// as running: time does not jump meanwhile.
TOVEX_EXPORT bool WaitUntilThreadWaits(DWORD threadId,
                                       std::chrono::milliseconds guard = std::chrono::seconds(20));
// The same for the thread behind a thread handle; false for a handle that is no thread.
TOVEX_EXPORT bool WaitUntilThreadWaits(HANDLE thread,
                                       std::chrono::milliseconds guard = std::chrono::seconds(20));
// True once no thread that counts (see the rules above) but the caller can run: each waits in
// the stand-in or has ended. For threads a test cannot name, such as the stand-in's device
// workers. Time does not jump meanwhile.
TOVEX_EXPORT bool WaitUntilOtherThreadsWait(
    std::chrono::milliseconds guard = std::chrono::seconds(20));

}  // namespace tovex::platform
