// The one clock behind every wait, time-out, sleep, tick count and time of day.
//
// Virtual time runs at a settable multiple of real time (TOVEX_TIME_SCALE, default 1), and a
// test can move it forward at once: a 20-second time-out passes immediately after
// Advance(20000). Each process has its own clock; programs a test starts inherit the scale
// through the environment.
//
// For tests the clock can also auto-advance: virtual time then stands still while any thread
// the stand-in knows can run, and jumps to the next deadline once all of them wait, so that
// no test depends on how fast the machine is (see tovex/wait_testing.h for the rules). A
// program started with TOVEX_TIME_SCALE=auto runs on that clock from its start, its main
// thread known: for programs a test runs on an in-process simulated scanner.
#pragma once

#include <chrono>
#include <cstdint>

#include "tovex/export.h"

namespace tovex::platform {

class TOVEX_EXPORT Clock {
public:
    // Milliseconds on the virtual monotonic clock (since an arbitrary start).
    static std::uint64_t NowMs();
    // Milliseconds since 1970-01-01 UTC on the virtual wall clock.
    static std::int64_t WallMs();
    // Real instant at which the virtual clock reaches `virtualMs`.
    static std::chrono::steady_clock::time_point RealInstant(std::uint64_t virtualMs);

    // How many virtual milliseconds pass per real millisecond (> 0).
    static void SetScale(double scale);
    static double Scale();
    // Moves virtual time forward at once and wakes every waiter so it looks at the new time.
    static void Advance(std::uint64_t ms);

    // Auto-advance on: time stands still from now on but for Advance and the jumps described
    // above. Off: time runs again at the scale, from where it stood. Tests use
    // AutoAdvancingClock (tovex/wait_testing.h) rather than this.
    static void SetAutoAdvance(bool on);
    static bool AutoAdvances();
};

}  // namespace tovex::platform
