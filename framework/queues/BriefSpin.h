// A short look before a hand-over thread goes to sleep. On the page road the threads hand each
// other one message at a time (a writer to a queue of byte budget 0 waits after every data
// message until its reader has taken it), and the other side usually answers within the few
// microseconds that one message's work takes. Looking again for that long costs less than a
// sleep and a wake-up, which on a virtual machine cost tens of microseconds each, and the
// waker then makes no system call either. The look is bounded: a longer one would take a
// core from the third thread of the road on a two-core machine, and a thread that still finds
// nothing sleeps as before.
//
// The look is bounded by time, not by a count of pauses: the pause instruction takes about
// 25 ns on one processor and about 11 ns on another, so a count that looked for 8 us on the
// first looked for less than half of one message's work on the second, and every hand-over
// slept.
#pragma once

#include <windows.h>

#include <chrono>

// How long a hand-over looks before it sleeps: more than one message's work on the page road
// (a 64 KiB block copied twice, its image and its message made and deleted).
inline constexpr std::chrono::microseconds BriefSpinTime{20};
// Looks between two readings of the clock.
inline constexpr unsigned BriefSpinLooksPerReading = 16;

// Looks at `ready` until it answers true (true) or `now()` has passed `spinTime` from the first
// reading (false), pausing the processor between looks.
template <typename Ready, typename Now>
bool SpinBrieflyWith(Ready ready, Now now, std::chrono::nanoseconds spinTime) {
    if (ready()) {
        return true;
    }
    const auto end = now() + spinTime;
    for (;;) {
        for (unsigned look = 0; look < BriefSpinLooksPerReading; ++look) {
            YieldProcessor();
            if (ready()) {
                return true;
            }
        }
        if (now() >= end) {
            return false;
        }
    }
}

// SpinBrieflyWith for BriefSpinTime of the machine's monotonic clock.
template <typename Ready>
bool SpinBriefly(Ready ready) {
    return SpinBrieflyWith(
        ready, [] { return std::chrono::steady_clock::now(); }, BriefSpinTime);
}
