// Critical sections and scope guards: a thread may enter again; a thrown code leaves the
// section; other threads wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "helpers/CSectionLock.h"
#include "IsisErrorCodes.h"
#include "tovex/wait_testing.h"

namespace {

// Enters a section the caller holds, and leaves it again: the compiler's lock analysis knows
// no re-entrant lock, so this is left out of it.
TOVEX_NO_THREAD_SAFETY_ANALYSIS void EnterAgain(CCriticalSection& section) {
    CSectionLock inner(&section);
}

TEST(Locks, AThreadMayEnterItsSectionAgainAndHoldsItUntilTheLastLeave) {
    CCriticalSection section;
    std::atomic<bool> released{false};
    std::atomic<bool> otherEntered{false};
    std::atomic<bool> enteredBeforeRelease{false};
    std::optional<tovex::platform::TestThread> other;
    {
        CSectionLock outer(&section);
        EnterAgain(section);
        other.emplace([&] {
            CSectionLock lock(&section);
            enteredBeforeRelease = !released;
            otherEntered = true;
        });
        // The other thread waits for the section: it has not entered.
        ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(other->Id()));
        EXPECT_FALSE(otherEntered);
        released = true;
    }
    other->join();
    EXPECT_TRUE(otherEntered);
    EXPECT_FALSE(enteredBeforeRelease);
}

TEST(Locks, AThrownCodeLeavesTheSection) {
    CCriticalSection section;
    try {
        CSectionLock lock(&section);
        throw -4500;
    } catch (int) {
    }
    std::atomic<bool> entered{false};
    std::thread other([&] {
        CSectionLock lock(&section);
        entered = true;
    });
    other.join();
    EXPECT_TRUE(entered);
}

TEST(Locks, SectionsKeepOtherThreadsOut) {
    CCriticalSection section;
    long counter = 0;
    auto add = [&] {
        for (int step = 0; step < 10000; ++step) {
            CSectionLock lock(&section);
            counter = counter + 1;
        }
    };
    std::thread first(add);
    std::thread second(add);
    first.join();
    second.join();
    EXPECT_EQ(counter, 20000);
}

}  // namespace
