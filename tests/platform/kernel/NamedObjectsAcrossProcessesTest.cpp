// Named objects are shared by the processes of a user: a second process finds the name taken,
// an object disappears with the last process that holds it, and a process that dies (even by
// SIGKILL) leaves no mutex owned and no semaphore count taken for ever. The other process is
// platform_helper, started from the folder of this test program.
#include <signal.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "SyncTestMachine.h"
#include "errhandlingapi.h"
#include "filemapapi.h"
#include "handleapi.h"
#include "support/HelperProcess.h"
#include "ioapiset.h"
#include "minwinbase.h"
#include "synchapi.h"
#include "winerror.h"

namespace {

using tovex::test::HelperProcess;

// Builds the text that a helper is expected to report, a step and a number: Line("counted", 200)
// gives "counted 200". The tests compare whole lines, and reading one also tells them that the
// helper has reached that step.
std::string Line(const char* step, DWORD value) {
    return std::string(step) + " " + std::to_string(value);
}

}  // namespace

using NamedObjectsAcrossProcesses = SyncTestMachine;

TEST_F(NamedObjectsAcrossProcesses, AnotherProcessFindsTheNameTaken) {
    // This handle stays open through the whole loop, so each helper meets a name that is already
    // held.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "QOR_MUTEX_Tovex-Varkon Tovex");
    ASSERT_NE(mutex, nullptr);
    // A mutex under a mutex's name is opened, so the helper reports ERROR_ALREADY_EXISTS and ends
    // with 0. The other kinds are refused, and the helper ends with 1.
    struct Case {
        const char* kind;
        DWORD error;
        int exitStatus;
    };
    const Case cases[] = {
        {"mutex", ERROR_ALREADY_EXISTS, 0},
        {"event", ERROR_INVALID_HANDLE, 1},
        {"semaphore", ERROR_INVALID_HANDLE, 1},
        {"mapping", ERROR_INVALID_HANDLE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HelperProcess helper("platform_helper", {"create", c.kind, "QOR_MUTEX_Tovex-Varkon Tovex"});
        ASSERT_TRUE(helper.Started());
        EXPECT_EQ(helper.ReadLine(), Line("created", c.error));
        EXPECT_EQ(helper.Wait(), c.exitStatus);
    }
    CloseHandle(mutex);
}

TEST_F(NamedObjectsAcrossProcesses, ObjectGoesWithTheLastProcessThatHoldsIt) {
    struct Case {
        const char* title;
        bool killed;
    };
    // Both rounds use the same name, so the second also depends on the first having left nothing
    // behind.
    for (const Case& c : {Case{"the holder ends", false}, Case{"the holder is killed", true}}) {
        SCOPED_TRACE(c.title);
        HelperProcess helper("platform_helper", {"hold-mutex", "Vellmon_mutex"});
        // Reading the line first makes sure that the helper holds the mutex before this process
        // tries to open it.
        ASSERT_EQ(helper.ReadLine(), Line("holding", 0));
        HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "Vellmon_mutex");
        EXPECT_NE(opened, nullptr);
        // Closed before the helper goes, so that the helper is the last holder. If this handle
        // stayed open, the name would outlive the helper and the open below would succeed.
        CloseHandle(opened);

        if (c.killed)
            helper.Kill();
        else
            helper.CloseInput();
        // The helper must be gone before the name is looked up, or it might still be holding the
        // mutex.
        helper.Wait();
        SetLastError(0);
        EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Vellmon_mutex"), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
}

TEST_F(NamedObjectsAcrossProcesses, MutexOfAKilledProcessIsAbandonedToTheNextWaiter) {
    HelperProcess helper("platform_helper", {"hold-mutex", "device mutex"});
    ASSERT_EQ(helper.ReadLine(), Line("holding", 0));
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "device mutex");
    ASSERT_NE(mutex, nullptr);
    // A timeout of zero just asks: the helper owns the mutex, so the answer comes at once.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);

    // Not yet reaped: a dead process that is still a zombie counts as gone.
    helper.Kill();
    // WAIT_ABANDONED also makes this thread the owner. It is the first of two acquisitions, which
    // is why two releases follow.
    EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_ABANDONED);
    helper.Wait();
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "now owned here, recursively";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST_F(NamedObjectsAcrossProcesses, SemaphoreCountOfAKilledProcessComesBack) {
    // With one count and a maximum of one, the helper's take empties the semaphore, and a count
    // given back twice could not go unnoticed.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, "EppSema");
    ASSERT_NE(semaphore, nullptr);
    HelperProcess helper("platform_helper", {"take-semaphore", "EppSema"});
    ASSERT_EQ(helper.ReadLine(), Line("taken", WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);

    helper.Kill();
    EXPECT_EQ(WaitForSingleObject(semaphore, 5000), WAIT_OBJECT_0);
    helper.Wait();
    // The count came back once, not more: released, the semaphore is full again.
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 0);
    SetLastError(0);
    // The release before brought the count from 0 to 1, the maximum, so one more has no room.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    CloseHandle(semaphore);
}

TEST_F(NamedObjectsAcrossProcesses, SemaphoreLetsOneProcessAtATimeThrough) {
    // Four bytes hold one LONG, which starts at zero because new mapping memory is zeroed. The
    // helpers get the mapping's name and count in it.
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, "counter");
    // A manual-reset event stays set, so one SetEvent lets all helpers through. An auto-reset one
    // would release a single helper.
    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, "start");
    ASSERT_NE(mapping, nullptr);
    constexpr int kProcesses = 3;
    constexpr int kRounds = 200;
    std::vector<std::unique_ptr<HelperProcess>> counters;
    for (int i = 0; i < kProcesses; ++i) {
        counters.push_back(std::make_unique<HelperProcess>(
            "platform_helper", std::vector<std::string>{"count", "semaphore", "EppSema", "counter",
                                                        "start", std::to_string(kRounds)}));
    }
    // All start at once, so that they contend for the semaphore.
    for (auto& counter : counters)
        ASSERT_EQ(counter->ReadLine(), Line("ready", 0));
    // Set only after each helper has reported that it is ready, so a slow start cannot spare the
    // others the contention.
    ASSERT_TRUE(SetEvent(start));
    for (auto& counter : counters) {
        EXPECT_EQ(counter->ReadLine(), Line("counted", kRounds));
        EXPECT_EQ(counter->Wait(), 0);
    }
    auto* view = static_cast<const LONG*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4));
    ASSERT_NE(view, nullptr);
    // Three helpers with 200 rounds each make 600. If two were let through together, one could
    // overwrite the other's addition and the sum would fall short.
    EXPECT_EQ(*view, kProcesses * kRounds);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(start);
}

// Every wait that reports a named auto-reset event or semaphore as taken has taken it, also when
// other processes contend for it at the same time. The threads of this process wait through
// GetOverlappedResult on a request that stays pending, the way a caller waits for its event.
TEST_F(NamedObjectsAcrossProcesses, WaitThatReportsALockTakenHasTakenIt) {
    for (const char* kind : {"event", "semaphore"}) {
        SCOPED_TRACE(kind);
        // The flag picks how the lock is made here and how it is handed back in each round.
        const bool semaphore = std::strcmp(kind, "semaphore") == 0;
        HANDLE lock = semaphore ? CreateSemaphoreA(nullptr, 1, 1, "turn")
                                : CreateEventA(nullptr, FALSE, TRUE, "turn");
        HANDLE mapping =
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, "counter");
        HANDLE start = CreateEventA(nullptr, TRUE, FALSE, "start");
        ASSERT_NE(lock, nullptr);
        ASSERT_NE(mapping, nullptr);
        ASSERT_NE(start, nullptr);
        // volatile makes the compiler read and write the shared memory in each round instead of
        // keeping the value in a register.
        auto* counter =
            static_cast<volatile LONG*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4));
        ASSERT_NE(counter, nullptr);

        constexpr int kProcesses = 3;
        constexpr int kThreads = 2;
        constexpr int kRounds = 1000;
        std::vector<std::unique_ptr<HelperProcess>> helpers;
        for (int i = 0; i < kProcesses; ++i) {
            helpers.push_back(std::make_unique<HelperProcess>(
                "platform_helper", std::vector<std::string>{"count", kind, "turn", "counter",
                                                            "start", std::to_string(kRounds)}));
            ASSERT_EQ(helpers.back()->ReadLine(), Line("ready", 0));
        }
        // Runs on several threads at once and reports a failure through its result, which the
        // futures bring back to the test's thread. The start wait is bounded, so a missing start
        // signal ends it with false.
        auto countHere = [&] {
            if (WaitForSingleObject(start, 10000) != WAIT_OBJECT_0)
                return false;
            for (int round = 0; round < kRounds; ++round) {
                OVERLAPPED pending{};
                // While the status is pending, GetOverlappedResult waits on hEvent. Nothing
                // completes this request, so after the wait it still fails with
                // ERROR_IO_INCOMPLETE, and here that failure means the lock was taken. Success or
                // another error ends the thread with false.
                pending.Internal = STATUS_PENDING;
                pending.hEvent = lock;
                DWORD bytes = 0;
                // The request's file plays no part once the request has an event.
                if (GetOverlappedResult(nullptr, &pending, &bytes, TRUE) ||
                    GetLastError() != ERROR_IO_INCOMPLETE)
                    return false;
                // The addition is split, with a yield in the middle, to give a second holder time
                // to interfere. If two both read 7, both write 8 and one round is lost.
                const LONG seen = *counter;
                Sleep(0);
                *counter = seen + 1;
                // Gives the turn back: the semaphore's count returns to 1, or the auto-reset event
                // is set for one further waiter.
                if (!(semaphore ? ReleaseSemaphore(lock, 1, nullptr) : SetEvent(lock)))
                    return false;
            }
            return true;
        };
        std::vector<std::future<bool>> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.push_back(std::async(std::launch::async, countHere));
        ASSERT_TRUE(SetEvent(start));
        for (auto& thread : threads)
            EXPECT_TRUE(thread.get());
        for (auto& helper : helpers) {
            EXPECT_EQ(helper->ReadLine(), Line("counted", kRounds));
            EXPECT_EQ(helper->Wait(), 0);
        }
        // Three helpers and two threads with 1000 rounds each make 5000, read after all of them
        // have finished.
        EXPECT_EQ(*counter, (kProcesses + kThreads) * kRounds);
        UnmapViewOfFile(const_cast<LONG*>(counter));
        CloseHandle(start);
        CloseHandle(mapping);
        // The next round creates a semaphore under the same name. An event still open there would
        // make that creation fail, as a name belongs to one kind at a time.
        CloseHandle(lock);
    }
}

TEST_F(NamedObjectsAcrossProcesses, EventSetInOneProcessWakesAWaiterInAnother) {
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "scan done");
    ASSERT_NE(event, nullptr);

    HelperProcess waiter("platform_helper", {"wait-event", "scan done", "10000"});
    ASSERT_EQ(waiter.ReadLine(), Line("waiting", 0));
    // The helper need not be inside its wait yet: the event stays set until a waiter takes it.
    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(waiter.ReadLine(), Line("result", WAIT_OBJECT_0));
    EXPECT_EQ(waiter.Wait(), 0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the other process took it";

    HelperProcess setter("platform_helper", {"set-event", "scan done"});
    // No ready line is read first, because a set that comes before this wait is kept by the event.
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(setter.ReadLine(), Line("set", 0));
    EXPECT_EQ(setter.Wait(), 0);
    CloseHandle(event);
}

TEST_F(NamedObjectsAcrossProcesses, MappingCarriesBytesBetweenProcesses) {
    // The text "500" and its closing zero fill the four bytes exactly. The helper is given the
    // name without the Local prefix, and both spellings must reach one mapping.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4,
                                        "Local\\TarsinGlobalError");
    ASSERT_NE(mapping, nullptr);
    HelperProcess writer("platform_helper", {"write-mapping", "TarsinGlobalError", "500"});
    EXPECT_EQ(writer.ReadLine(), Line("written", 0));
    // The helper has ended before the bytes are read, so they must survive in the mapping that
    // this process holds.
    EXPECT_EQ(writer.Wait(), 0);
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view, "500");
    UnmapViewOfFile(view);
    CloseHandle(mapping);
}
