// The panel wait timer: waiting from Set for its period on the tick count, then free again
// (owner -1, no context); a deadline that would wrap around never starts the timer.
#include <gtest/gtest.h>

#include <cstdint>

#include "TestMachine.h"
#include "settings/behaviours/PanelTimer.h"
#include "tovex/clock.h"

namespace {

using PanelTimerTest = TestMachine;

TEST_F(PanelTimerTest, WaitsForItsPeriodThenFreesItself) {
    PanelTimer timer;
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.Owner(), PanelTimer::NoOwner);
    timer.SetPeriod(5000);
    timer.Set(2, 8);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(timer.IsWaiting());
    EXPECT_EQ(timer.Owner(), 2);
    EXPECT_EQ(timer.Context(), 8);
    tovex::platform::Clock::Advance(4000);
    EXPECT_TRUE(timer.IsWaiting());
    tovex::platform::Clock::Advance(1000);
    EXPECT_FALSE(timer.IsWaiting());
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.Owner(), PanelTimer::NoOwner);
    EXPECT_EQ(timer.Context(), 0);
}

TEST_F(PanelTimerTest, ResetStopsAWait) {
    PanelTimer timer;
    timer.Set(1, 3);
    timer.Reset(true);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.IsWaiting());
    EXPECT_EQ(timer.Owner(), PanelTimer::NoOwner);
    EXPECT_EQ(timer.SecondOwner(), PanelTimer::NoOwner);
}

TEST_F(PanelTimerTest, ADeadlineThatWrapsDoesNotStartTheTimer) {
    // Bring the tick count to one second before it wraps.
    const std::uint64_t untilWrap = (std::uint64_t{1} << 32) - GetTickCount();
    if (untilWrap > 1000) {
        tovex::platform::Clock::Advance(untilWrap - 1000);
    }
    PanelTimer timer;
    timer.Set(1, 0);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(timer.IsWaiting());
    EXPECT_EQ(timer.Owner(), PanelTimer::NoOwner);
    // Past the wrap, so that the tests after this one in the process start far from it.
    tovex::platform::Clock::Advance(2000);
    EXPECT_LT(GetTickCount(), 1u << 20);
}

}  // namespace
