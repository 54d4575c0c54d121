// The auto-advancing test clock: time stands still while any known thread can run, and jumps
// to the earliest deadline once every known thread waits in the stand-in, landing exactly on
// it. A thread blocked outside the stand-in, busy, or waiting for another process holds the
// clock; a wait in a critical section, on a suspended start, for a message or for an
// overlapped result counts as waiting; a thread woken by another counts as running at once.
// WaitUntilThreadWaits tells a test that a thread has reached its wait.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "SyncTestMachine.h"
#include "handleapi.h"
#include "ioapiset.h"
#include "processthreadsapi.h"
#include "support/HelperProcess.h"
#include "synchapi.h"
#include "sysinfoapi.h"
#include "tovex/wait_testing.h"
#include "winuser.h"

using tovex::platform::AutoAdvancingClock;
using tovex::platform::Clock;
using tovex::platform::WaitUntilThreadWaits;

namespace {

// Starts `body` on a thread made by CreateThread, which the clock knows.
HANDLE StartKnown(std::function<void()> body, DWORD flags = 0, DWORD* id = nullptr) {
    auto* owned = new std::function<void()>(std::move(body));
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            std::unique_ptr<std::function<void()>> run(
                static_cast<std::function<void()>*>(parameter));
            (*run)();
            return 0;
        },
        owned, flags, id);
    EXPECT_NE(thread, nullptr);
    return thread;
}

// Lets real time pass without waiting in the stand-in.
void SpendRealTime(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
    }
}

class AutoAdvance : public SyncTestMachine {};

}  // namespace

TEST_F(AutoAdvance, TimeStandsStillWhileTheTestRunsAndRunsAgainAfterwards) {
    std::uint64_t left = 0;
    {
        AutoAdvancingClock clock;
        EXPECT_TRUE(Clock::AutoAdvances());
        const std::uint64_t start = Clock::NowMs();
        const std::int64_t wall = Clock::WallMs();
        const DWORD ticks = GetTickCount();
        SpendRealTime(std::chrono::milliseconds(20));
        EXPECT_EQ(Clock::NowMs(), start);
        EXPECT_EQ(Clock::WallMs(), wall);
        EXPECT_EQ(GetTickCount(), ticks);

        // Alone, the test's own time-out is the next deadline: it passes at once, exactly.
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 3000), WAIT_TIMEOUT);
        EXPECT_EQ(Clock::NowMs(), start + 3000);
        Sleep(20000);
        EXPECT_EQ(Clock::NowMs(), start + 23000);
        Clock::Advance(250);
        EXPECT_EQ(Clock::NowMs(), start + 23250);
        CloseHandle(event);
        left = Clock::NowMs();
    }
    EXPECT_FALSE(Clock::AutoAdvances());
    Sleep(5);
    EXPECT_GE(Clock::NowMs(), left + 5) << "time runs again, from where it stood";
}

TEST_F(AutoAdvance, SleepsEndInTheOrderOfTheirDeadlinesExactlyOnThem) {
    AutoAdvancingClock clock;
    const std::uint64_t start = Clock::NowMs();
    struct Case {
        DWORD first;
        DWORD then;
    };
    const Case cases[] = {{20000, 0}, {300, 0}, {100, 250}, {5000, 5000}, {300, 1}};
    constexpr std::size_t kCount = std::size(cases);
    std::uint64_t wokeFirst[kCount] = {};
    std::uint64_t wokeLast[kCount] = {};
    std::vector<HANDLE> threads;
    for (std::size_t i = 0; i < kCount; ++i) {
        threads.push_back(StartKnown([&, i] {
            Sleep(cases[i].first);
            wokeFirst[i] = Clock::NowMs();
            if (cases[i].then > 0)
                Sleep(cases[i].then);
            wokeLast[i] = Clock::NowMs();
        }));
    }
    ASSERT_EQ(
        WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE),
        WAIT_OBJECT_0);
    for (std::size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wokeFirst[i], start + cases[i].first);
        EXPECT_EQ(wokeLast[i], start + cases[i].first + cases[i].then);
        CloseHandle(threads[i]);
    }
    EXPECT_EQ(Clock::NowMs(), start + 20000);
}

// A thread the clock does not know (std::thread) does not hold it before it has waited, but
// its deadlines are jump targets like any other, and once the stand-in wakes it, it counts as
// running until it waits again or ends: here the test sees its flag at its first look after
// the flag was set, never later.
TEST_F(AutoAdvance, AnUnknownThreadCountsOnceTheStandInWakesIt) {
    AutoAdvancingClock clock;
    const std::uint64_t start = Clock::NowMs();
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> flag{false};
    std::thread sleeper([&] {
        Sleep(500);
        SetEvent(done);
        Sleep(700);
        flag = true;
    });
    EXPECT_EQ(WaitForSingleObject(done, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(Clock::NowMs(), start + 500);
    while (!flag.load())
        Sleep(300);
    EXPECT_EQ(Clock::NowMs(), start + 500 + 3 * 300);
    sleeper.join();
    CloseHandle(done);
}

// A TestThread counts from the moment it is made, before it has run at all, and joining it
// waits in the stand-in.
TEST_F(AutoAdvance, ATestThreadCountsFromItsStart) {
    AutoAdvancingClock clock;
    const std::uint64_t start = Clock::NowMs();
    std::atomic<std::uint64_t> seenAtStart{0};
    tovex::platform::TestThread thread([&] {
        seenAtStart = Clock::NowMs();
        Sleep(100);
    });
    Sleep(50);
    EXPECT_EQ(Clock::NowMs(), start + 50);
    thread.join();
    EXPECT_EQ(seenAtStart.load(), start);
    EXPECT_EQ(Clock::NowMs(), start + 100);
}

// While a known thread can run, no deadline passes: an observer that the clock does not know
// looks at the time once the test's thread and a sleeper both wait, then lets the holder go.
TEST_F(AutoAdvance, AThreadThatMayRunHoldsTheClock) {
    std::binary_semaphore gate(0);
    std::atomic<bool> spin{true};
    HANDLE named = CreateEventA(nullptr, TRUE, FALSE, "held elsewhere");
    ASSERT_NE(named, nullptr);
    tovex::test::HelperProcess otherProcess("platform_helper",
                                            {"wait-event", "held elsewhere", "60000"});
    ASSERT_EQ(otherProcess.ReadLine(), "waiting 0");
    struct Case {
        const char* title;
        std::function<void()> hold;
        std::function<void()> release;
    };
    const Case cases[] = {
        {"blocked outside the stand-in", [&] { gate.acquire(); }, [&] { gate.release(); }},
        {"busy",
         [&] {
             while (spin.load()) {
             }
         },
         [&] { spin = false; }},
        {"waiting for an object another process holds",
         [&] { WaitForSingleObject(named, INFINITE); }, [&] { SetEvent(named); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        AutoAdvancingClock clock;
        const std::uint64_t start = Clock::NowMs();
        HANDLE holder = StartKnown(c.hold);
        HANDLE sleeper = StartKnown([] { Sleep(100); });
        const DWORD test = GetCurrentThreadId();
        std::atomic<std::uint64_t> seenWhileHeld{0};
        std::atomic<bool> sawBothWait{false};
        std::thread observer([&] {
            sawBothWait = WaitUntilThreadWaits(test) && WaitUntilThreadWaits(sleeper);
            seenWhileHeld = Clock::NowMs();
            c.release();
        });
        EXPECT_EQ(WaitForSingleObject(sleeper, INFINITE), WAIT_OBJECT_0);
        observer.join();
        EXPECT_TRUE(sawBothWait.load());
        EXPECT_EQ(seenWhileHeld.load(), start);
        EXPECT_EQ(Clock::NowMs(), start + 100);
        EXPECT_EQ(WaitForSingleObject(holder, INFINITE), WAIT_OBJECT_0);
        CloseHandle(holder);
        CloseHandle(sleeper);
    }
    otherProcess.Wait();
    CloseHandle(named);
}

// A thread woken by another is counted as running before it is even scheduled: the deadline of
// a third thread does not pass before it has looked at the time.
TEST_F(AutoAdvance, AWokenThreadCountsAsRunningAtOnce) {
    AutoAdvancingClock clock;
    const std::uint64_t start = Clock::NowMs();
    HANDLE go = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<std::uint64_t> seen{0};
    HANDLE woken = StartKnown([&] {
        WaitForSingleObject(go, INFINITE);
        seen = Clock::NowMs();
    });
    HANDLE sleeper = StartKnown([] { Sleep(1000); });
    ASSERT_TRUE(WaitUntilThreadWaits(woken));
    ASSERT_TRUE(SetEvent(go));
    EXPECT_EQ(WaitForSingleObject(woken, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(seen.load(), start);
    EXPECT_EQ(WaitForSingleObject(sleeper, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(Clock::NowMs(), start + 1000);
    CloseHandle(woken);
    CloseHandle(sleeper);
    CloseHandle(go);
}

// Each of the stand-in's waits counts as waiting: a thread blocked in it lets time reach the
// deadline of the thread that will free it (which would never come if it counted as running).
TEST_F(AutoAdvance, EveryWaitOfTheStandInCountsAsWaiting) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<HANDLE> blocked{nullptr};
    std::atomic<DWORD> blockedId{0};
    struct Case {
        const char* title;
        std::function<void()> before;  // by the freeing thread, before its sleep
        std::function<void()> wait;    // the blocked thread
        std::function<void()> free;    // by the freeing thread, after its sleep
        DWORD flags = 0;
    };
    const Case cases[] = {
        {"a critical section", [&] { EnterCriticalSection(&section); },
         [&] {
             EnterCriticalSection(&section);
             LeaveCriticalSection(&section);
         },
         [&] { LeaveCriticalSection(&section); }},
        {"a suspended start", [] {}, [] {}, [&] { ResumeThread(blocked.load()); },
         CREATE_SUSPENDED},
        {"a message", [] {},
         [] {
             MSG message;
             PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
             GetMessageA(&message, nullptr, 0, 0);
         },
         [&] { PostThreadMessageA(blockedId.load(), WM_QUIT, 0, 0); }},
        {"an overlapped result", [] {},
         [&] {
             OVERLAPPED pending{};
             pending.Internal = STATUS_PENDING;
             pending.hEvent = event;
             DWORD bytes = 0;
             GetOverlappedResult(nullptr, &pending, &bytes, TRUE);
         },
         [&] { SetEvent(event); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        AutoAdvancingClock clock;
        const std::uint64_t start = Clock::NowMs();
        HANDLE freeing = StartKnown([&] {
            c.before();
            Sleep(100);
            c.free();
        });
        ASSERT_TRUE(WaitUntilThreadWaits(freeing));
        DWORD id = 0;
        blocked = StartKnown(c.wait, c.flags, &id);
        blockedId = id;
        ASSERT_TRUE(WaitUntilThreadWaits(blocked.load()));
        EXPECT_EQ(Clock::NowMs(), start);
        EXPECT_EQ(WaitForSingleObject(blocked.load(), INFINITE), WAIT_OBJECT_0);
        EXPECT_EQ(Clock::NowMs(), start + 100);
        EXPECT_EQ(WaitForSingleObject(freeing, INFINITE), WAIT_OBJECT_0);
        CloseHandle(freeing);
        CloseHandle(blocked.load());
    }
    CloseHandle(event);
    DeleteCriticalSection(&section);
}

// A program started with TOVEX_TIME_SCALE=auto runs on the auto-advancing clock from its start:
// an hour's sleep ends at once (on real time it would outlast the run's guard), exactly an hour
// of its clock later.
TEST_F(AutoAdvance, AProgramStartedWithTheScaleAutoAdvancesFromItsStart) {
    SetEnvironment("TOVEX_TIME_SCALE", "auto");
    const auto hour =
        tovex::test::RunProgram("platform_helper", {"sleep", "3600000"}, std::chrono::seconds(60));
    ASSERT_EQ(hour.exitCode, 0) << hour.errors;
    EXPECT_EQ(hour.output, "slept 3600000\n");
}

using WaitHook = SyncTestMachine;

TEST_F(WaitHook, TellsWhetherAThreadWaitsInTheStandIn) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::promise<DWORD> waiterId;
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] {
        waiterId.set_value(GetCurrentThreadId());
        result = WaitForSingleObject(event, INFINITE);
    });
    ASSERT_TRUE(WaitUntilThreadWaits(waiterId.get_future().get()));
    EXPECT_EQ(result.load(), WAIT_FAILED) << "it waits: nothing has happened yet";
    ASSERT_TRUE(SetEvent(event));
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);

    // A thread blocked outside the stand-in never counts as waiting; a handle that is no thread
    // is refused.
    std::binary_semaphore gate(0);
    std::promise<DWORD> blockedId;
    std::thread blocked([&] {
        blockedId.set_value(GetCurrentThreadId());
        gate.acquire();
    });
    EXPECT_FALSE(WaitUntilThreadWaits(blockedId.get_future().get(), std::chrono::milliseconds(20)));
    gate.release();
    blocked.join();
    EXPECT_FALSE(WaitUntilThreadWaits(event, std::chrono::milliseconds(20)));
    CloseHandle(event);
}

TEST_F(WaitHook, TellsWhenEveryOtherCountedThreadWaitsOrHasEnded) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::binary_semaphore gate(0);
    std::atomic<bool> blockOutside{true};
    tovex::platform::TestThread waiting([&] { WaitForSingleObject(event, INFINITE); });
    tovex::platform::TestThread ended([] {});
    tovex::platform::TestThread blocked([&] {
        if (blockOutside.load())
            gate.acquire();
        WaitForSingleObject(event, INFINITE);
    });
    // One counted thread is blocked outside the stand-in: it may run.
    EXPECT_FALSE(tovex::platform::WaitUntilOtherThreadsWait(std::chrono::milliseconds(20)));
    gate.release();
    EXPECT_TRUE(tovex::platform::WaitUntilOtherThreadsWait());
    EXPECT_TRUE(WaitUntilThreadWaits(waiting.Id()));
    EXPECT_TRUE(WaitUntilThreadWaits(blocked.Id()));
    SetEvent(event);
    waiting.join();
    ended.join();
    blocked.join();
    CloseHandle(event);
}
