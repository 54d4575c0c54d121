// The look before a hand-over thread sleeps: it ends as soon as the state it looks for is there,
// and otherwise once its time has passed on the clock it is given, however many looks that took.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "queues/BriefSpin.h"
#include "support/ParameterNames.h"

namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

// A clock that moves on by `step` at every reading, and counts its readings.
struct SteppingClock {
    nanoseconds step;
    int readings = 0;
    Clock::time_point Read() {
        ++readings;
        return Clock::time_point{} + step * readings;
    }
};

struct SpinCase {
    std::string title;
    // The look that first finds the state; negative: no look does.
    int readyAtLook;
    nanoseconds clockStep;
    nanoseconds spinTime;
    bool found;
    int looks;
    int readings;
};

void PrintTo(const SpinCase& spin, std::ostream* out) {
    tovex::test::PrintTitle(spin, out);
}

class BriefSpin : public testing::TestWithParam<SpinCase> {};

TEST_P(BriefSpin, LooksUntilTheStateIsThereOrItsTimeHasPassed) {
    const SpinCase& spin = GetParam();
    int looks = 0;
    SteppingClock clock{spin.clockStep};
    const bool found = SpinBrieflyWith([&] { return looks++ == spin.readyAtLook; },
                                       [&] { return clock.Read(); }, spin.spinTime);
    EXPECT_EQ(found, spin.found);
    EXPECT_EQ(looks, spin.looks);
    EXPECT_EQ(clock.readings, spin.readings);
}

constexpr int kGroup = static_cast<int>(BriefSpinLooksPerReading);

// The first look comes before the clock is read; after it, the clock is read once at the start
// and once after every group of looks.
INSTANTIATE_TEST_SUITE_P(
    Cases, BriefSpin,
    testing::Values(
        SpinCase{"there at the first look", 0, microseconds(1), microseconds(8), true, 1, 0},
        SpinCase{"there at the second look", 1, microseconds(1), microseconds(8), true, 2, 1},
        SpinCase{"there in the third group", 2 * kGroup + 5, microseconds(1), microseconds(8), true,
                 2 * kGroup + 6, 3},
        SpinCase{"never there", -1, microseconds(1), microseconds(8), false, 1 + 8 * kGroup, 9},
        SpinCase{"never there, a slow clock gives more looks", -1, nanoseconds(250),
                 microseconds(8), false, 1 + 32 * kGroup, 33},
        SpinCase{"there only after the time", 8 * kGroup + 1, microseconds(1), microseconds(8),
                 false, 1 + 8 * kGroup, 9},
        SpinCase{"no time: one group of looks", -1, microseconds(1), nanoseconds(0), false,
                 1 + kGroup, 2}),
    tovex::test::TitleName{});

}  // namespace
