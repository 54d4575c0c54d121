// Critical sections are recursive locks that only their holder can leave, usable as plain
// members of a structure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "synchapi.h"
#include "tovex/wait_testing.h"

namespace {

// The tests here lock a section on one thread and, except for the counting test, probe it from
// another through this helper, because the holder's own try succeeds and so cannot show that
// others are shut out. The probe leaves again if it got in, so the section ends up as it was
// found. It joins its thread before reading `entered`, which is why a plain bool is enough. The
// last initialised section is deleted only after every thread that used it has been joined.
bool TryFromOtherThread(CRITICAL_SECTION& section) {
    bool entered = false;
    std::thread([&] {
        entered = TryEnterCriticalSection(&section) != FALSE;
        if (entered)
            LeaveCriticalSection(&section);
    }).join();
    return entered;
}

}  // namespace

TEST(CriticalSection, IsHeldUntilLeftAsOftenAsEntered) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));  // the holder enters again
    EXPECT_FALSE(TryFromOtherThread(section));
    LeaveCriticalSection(&section);
    EXPECT_FALSE(TryFromOtherThread(section)) << "entered twice, left once";
    LeaveCriticalSection(&section);
    EXPECT_TRUE(TryFromOtherThread(section));
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, OnlyTheHolderCanLeaveIt) {
    CRITICAL_SECTION section;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    EnterCriticalSection(&section);
    // The leave from a thread that holds nothing must not lower the holder's count. It stays at 1,
    // so the single leave below is what frees the section.
    std::thread([&] { LeaveCriticalSection(&section); }).join();
    EXPECT_FALSE(TryFromOtherThread(section)) << "a stranger's leave released the section";
    LeaveCriticalSection(&section);
    EXPECT_TRUE(TryFromOtherThread(section));
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, KeepsThreadsOutOfEachOthersWay) {
    struct Counter {
        CRITICAL_SECTION lock;
        long long value = 0;
    } counter;
    InitializeCriticalSection(&counter.lock);
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                EnterCriticalSection(&counter.lock);
                // Entering twice tests the recursion count under contention: the first leave goes
                // from 2 to 1 and must not let another thread in.
                EnterCriticalSection(&counter.lock);
                const long long seen = counter.value;
                // Yielding between the read and the write invites another thread to read the same
                // value. If two were inside, one increment would be lost and the total would fall
                // short of 4 * 5000 = 20000.
                std::this_thread::yield();
                counter.value = seen + 1;
                LeaveCriticalSection(&counter.lock);
                LeaveCriticalSection(&counter.lock);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter.value, kThreads * kRounds);
    DeleteCriticalSection(&counter.lock);
}

TEST(CriticalSection, AThreadWaitingForItGetsItWhenTheHolderLeavesTheLastTime) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    std::atomic<bool> entered{false};
    tovex::platform::TestThread waiter([&] {
        EnterCriticalSection(&section);
        entered = true;
        LeaveCriticalSection(&section);
    });
    // The waiter must be blocked before the first leave, or the test would not show what that
    // leave does to a waiting thread.
    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(waiter.Id(), std::chrono::seconds(10)));
    LeaveCriticalSection(&section);
    // Still held once: the waiter is still waiting, and has not got in.
    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(waiter.Id(), std::chrono::seconds(10)));
    EXPECT_FALSE(entered);
    LeaveCriticalSection(&section);
    waiter.join();
    EXPECT_TRUE(entered);
    EXPECT_TRUE(TryFromOtherThread(section));
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, ZeroedSectionThatWasNeverInitialisedStillLocks) {
    static CRITICAL_SECTION section;  // zero, as a global would be
    EnterCriticalSection(&section);
    EXPECT_FALSE(TryFromOtherThread(section));
    LeaveCriticalSection(&section);
    EXPECT_TRUE(TryFromOtherThread(section));
    DeleteCriticalSection(&section);
}
