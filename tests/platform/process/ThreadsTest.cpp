// Threads: a thread made by CreateThread reports its id, runs its routine (after ResumeThread
// when made suspended), and ends with the routine's result or ExitThread's code, which its
// handle keeps and which a wait on the handle sees. Priorities are remembered; the pseudo
// handle of the calling thread stands for it in any thread; thread-local slots hold one value
// per thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/TemporaryMachine.h"
#include "windows.h"

namespace {

class Threads : public tovex::test::MachineTest {};

HANDLE Start(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD flags = 0,
             DWORD* id = nullptr) {
    HANDLE thread = CreateThread(nullptr, 0, routine, parameter, flags, id);
    EXPECT_NE(thread, nullptr);
    return thread;
}

DWORD ExitCodeOf(HANDLE thread) {
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    return code;
}

// Set when destroyed: shows that ExitThread unwinds the thread's stack.
struct UnwindWitness {
    std::atomic<bool>* destroyed;
    ~UnwindWitness() { destroyed->store(true); }
};

struct EndingCase {
    const char* name;
    bool throughExitThread;
    DWORD code;
};

struct EndingRun {
    const EndingCase* ending;
    std::atomic<bool> unwound{false};
};

[[noreturn]] void LeaveFromDeepInside(DWORD code) {
    ExitThread(code);
}

DWORD WINAPI EndAsTold(LPVOID parameter) {
    auto* run = static_cast<EndingRun*>(parameter);
    UnwindWitness witness{&run->unwound};
    if (run->ending->throughExitThread)
        LeaveFromDeepInside(run->ending->code);
    return run->ending->code;
}

TEST_F(Threads, EndWithTheRoutinesResultOrTheExitThreadCode) {
    const EndingCase endings[] = {
        {"returns zero", false, 0},
        {"returns a code", false, 1234},
        {"returns the largest code", false, 0xFFFFFFFEu},
        {"exits with a code", true, 77},
        {"exits with zero", true, 0},
    };
    for (const EndingCase& ending : endings) {
        SCOPED_TRACE(ending.name);
        EndingRun run{&ending};
        HANDLE thread = Start(EndAsTold, &run);
        EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(ExitCodeOf(thread), ending.code);
        EXPECT_TRUE(run.unwound.load());
        // The handle stays signalled.
        EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(thread));
    }
}

DWORD WINAPI WaitForEvent(LPVOID parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 5;
}

TEST_F(Threads, RunningThreadIsStillActiveAndItsHandleUnsignalled) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = Start(WaitForEvent, release);
    EXPECT_EQ(ExitCodeOf(thread), STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(thread), 5u);
    CloseHandle(thread);
    CloseHandle(release);
}

struct Observed {
    std::atomic<DWORD> id{0};
    std::atomic<int> priority{0};
};

DWORD WINAPI ObserveSelf(LPVOID parameter) {
    auto* observed = static_cast<Observed*>(parameter);
    observed->id = GetCurrentThreadId();
    observed->priority = GetThreadPriority(GetCurrentThread());
    return 0;
}

TEST_F(Threads, SuspendedThreadWaitsForResumeAndSeesItsOwnHandle) {
    Observed observed;
    DWORD id = 0;
    HANDLE thread = Start(ObserveSelf, &observed, CREATE_SUSPENDED, &id);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // Given time to run, a suspended thread does not.
    EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(observed.id.load(), 0u);

    ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(observed.id.load(), id);
    // GetCurrentThread() inside the thread is the object its creator's handle names.
    EXPECT_EQ(observed.priority.load(), THREAD_PRIORITY_TIME_CRITICAL);
    // Resuming a thread that is not suspended changes nothing.
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST_F(Threads, PrioritiesAreRememberedAndUnknownOnesRefused) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = Start(WaitForEvent, release);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    for (int priority : {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_BELOW_NORMAL,
                         THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL,
                         THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL}) {
        EXPECT_TRUE(SetThreadPriority(thread, priority)) << priority;
        EXPECT_EQ(GetThreadPriority(thread), priority);
    }
    for (int priority : {3, -3, 14, 16, -16, THREAD_PRIORITY_ERROR_RETURN}) {
        SetLastError(0);
        EXPECT_FALSE(SetThreadPriority(thread, priority)) << priority;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    }
    SetEvent(release);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(release);
}

TEST_F(Threads, HandlesThatAreNotThreadsAreRefused) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const HANDLE notThreads[] = {nullptr, reinterpret_cast<HANDLE>(0x7777), event,
                                 GetCurrentProcess()};
    for (HANDLE handle : notThreads) {
        DWORD code = 0;
        SetLastError(0);
        EXPECT_FALSE(GetExitCodeThread(handle, &code));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(ResumeThread(handle), static_cast<DWORD>(-1));
        EXPECT_FALSE(SetThreadPriority(handle, THREAD_PRIORITY_NORMAL));
        EXPECT_EQ(GetThreadPriority(handle), THREAD_PRIORITY_ERROR_RETURN);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    CloseHandle(event);
}

DWORD WINAPI SetFlagAfterEvent(LPVOID parameter) {
    auto* state = static_cast<std::pair<HANDLE, std::atomic<bool>*>*>(parameter);
    WaitForSingleObject(state->first, INFINITE);
    state->second->store(true);
    return 0;
}

// A thread whose handle is closed early runs to its end all the same, and nothing of it is
// left behind (the leak checker of the sanitizer build watches the last part).
TEST_F(Threads, ClosingTheHandleEarlyNeitherStopsNorLeaksTheThread) {
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ran{false};
    std::pair<HANDLE, std::atomic<bool>*> state{release, &ran};
    HANDLE thread = Start(SetFlagAfterEvent, &state);
    HANDLE watcher = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &watcher, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(release);
    EXPECT_EQ(WaitForSingleObject(watcher, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ran.load());
    CloseHandle(watcher);
    CloseHandle(release);
}

// A thread that CreateThread did not make still has an object behind GetCurrentThread(),
// signalled when the thread ends.
TEST_F(Threads, PseudoHandleOfAnyThreadLeadsToAWaitableObject) {
    HANDLE thread = nullptr;
    DWORD idSeen = 0;
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        idSeen = GetCurrentThreadId();
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
        SetEvent(ready);
        WaitForSingleObject(release, INFINITE);
    });
    WaitForSingleObject(ready, INFINITE);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(ExitCodeOf(thread), STILL_ACTIVE);
    SetEvent(release);
    other.join();
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(thread), 0u);
    // The calling thread's own pseudo handle is never signalled while it runs.
    EXPECT_EQ(WaitForSingleObject(GetCurrentThread(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(ExitCodeOf(GetCurrentThread()), STILL_ACTIVE);
    EXPECT_NE(idSeen, GetCurrentThreadId());
    CloseHandle(thread);
    CloseHandle(ready);
    CloseHandle(release);
}

// What an ending thread holds: a mutex it owns and its message queue.
struct Holdings {
    HANDLE mutex;
    bool throughExitThread;
};

void TakeHoldings(const Holdings& holdings) {
    WaitForSingleObject(holdings.mutex, INFINITE);
    MSG message{};
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
}

DWORD WINAPI HoldAndEnd(LPVOID parameter) {
    const auto* holdings = static_cast<const Holdings*>(parameter);
    TakeHoldings(*holdings);
    if (holdings->throughExitThread)
        ExitThread(3);
    return 3;
}

// Windows frees a thread's resources before it signals the thread: whoever sees the handle
// signalled finds the thread's mutexes abandoned and its queue gone, every time.
TEST_F(Threads, AnEndedThreadHasLetGoOfItsMutexesAndQueueBeforeItsHandleIsSignalled) {
    enum class Ending { Returns, ExitThread, OwnThread };
    const struct {
        const char* name;
        Ending ending;
        int rounds;
    } cases[] = {
        {"routine returns", Ending::Returns, 200},
        {"ExitThread", Ending::ExitThread, 200},
        // A thread CreateThread did not make, whose handle came after its mutex and queue.
        {"std::thread", Ending::OwnThread, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int held = 0;
        int accepted = 0;
        for (int round = 0; round < c.rounds; ++round) {
            Holdings holdings{CreateMutexA(nullptr, FALSE, nullptr),
                              c.ending == Ending::ExitThread};
            ASSERT_NE(holdings.mutex, nullptr);
            HANDLE thread = nullptr;
            DWORD id = 0;
            std::thread own;
            if (c.ending == Ending::OwnThread) {
                HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
                own = std::thread([&] {
                    TakeHoldings(holdings);
                    id = GetCurrentThreadId();
                    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                                    &thread, 0, FALSE, DUPLICATE_SAME_ACCESS);
                    SetEvent(ready);
                });
                WaitForSingleObject(ready, INFINITE);
                CloseHandle(ready);
            } else {
                thread = Start(HoldAndEnd, &holdings, 0, &id);
            }
            ASSERT_NE(thread, nullptr);
            ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
            const DWORD taken = WaitForSingleObject(holdings.mutex, 0);
            held += taken == WAIT_ABANDONED ? 0 : 1;
            if (taken == WAIT_ABANDONED || taken == WAIT_OBJECT_0)
                ReleaseMutex(holdings.mutex);
            SetLastError(0);
            if (PostThreadMessageA(id, WM_APP, 0, 0) ||
                GetLastError() != static_cast<DWORD>(ERROR_INVALID_THREAD_ID))
                ++accepted;
            if (own.joinable())
                own.join();
            CloseHandle(thread);
            CloseHandle(holdings.mutex);
        }
        EXPECT_EQ(held, 0) << "rounds whose mutex was not yet abandoned";
        EXPECT_EQ(accepted, 0) << "rounds whose queue still took a post";
    }
}

TEST_F(Threads, SlotsHoldOneValuePerThread) {
    const DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    int mine = 1;
    int theirs = 2;
    ASSERT_TRUE(TlsSetValue(slot, &mine));
    void* seenByOther = &theirs;
    DWORD errorSeenByOther = 1;
    std::thread other([&] {
        seenByOther = TlsGetValue(slot);
        errorSeenByOther = GetLastError();
        TlsSetValue(slot, &theirs);
    });
    other.join();
    EXPECT_EQ(seenByOther, nullptr);
    // A null value is told from a failure by the last error.
    EXPECT_EQ(errorSeenByOther, static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(TlsGetValue(slot), &mine);
    EXPECT_TRUE(TlsFree(slot));
}

TEST_F(Threads, FreedSlotReadsAsNullWhenHandedOutAgain) {
    const DWORD slot = TlsAlloc();
    int value = 3;
    ASSERT_TRUE(TlsSetValue(slot, &value));
    ASSERT_TRUE(TlsFree(slot));
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(TlsSetValue(slot, &value));
    EXPECT_FALSE(TlsFree(slot));

    const DWORD again = TlsAlloc();
    ASSERT_EQ(again, slot);  // the lowest free slot is handed out
    EXPECT_EQ(TlsGetValue(again), nullptr);
    EXPECT_TRUE(TlsFree(again));
}

TEST_F(Threads, SlotsRunOutWithTlsOutOfIndexes) {
    std::vector<DWORD> slots;
    for (DWORD slot = TlsAlloc(); slot != TLS_OUT_OF_INDEXES; slot = TlsAlloc()) {
        slots.push_back(slot);
        ASSERT_LT(slots.size(), 100000u);
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    // As many as Windows offers, less any that other code of this process holds.
    EXPECT_GE(slots.size(), 1000u);
    EXPECT_LE(slots.size(), 1088u);
    for (DWORD slot : slots)
        EXPECT_TRUE(TlsFree(slot));
    for (DWORD bad : {DWORD{1088}, DWORD{5000}, TLS_OUT_OF_INDEXES}) {
        EXPECT_EQ(TlsGetValue(bad), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

}  // namespace
