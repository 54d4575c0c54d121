// A short look before a hand-over thread goes to sleep. On the page road the threads hand each
// other one message at a time (a writer to a queue of byte budget 0 waits after every data
// message until its reader has taken it), and the other side usually answers within the few
// microseconds that one message's work takes. Looking again for that long costs less than a
// sleep and a wake-up, which on a virtual machine cost tens of microseconds each, and the
// waker then makes no system call either. The look is bounded: a longer one would take a
// core from the third thread of the road on a two-core machine, and a thread that still finds
// nothing sleeps as before.
#pragma once

#include <windows.h>

// About 8 microseconds at 25 ns a round (the pause instruction of the development machine).
inline constexpr unsigned BriefSpinRounds = 300;

// Looks at `ready` up to BriefSpinRounds times, pausing the processor between looks; true as
// soon as it answers true.
template <typename Ready>
bool SpinBriefly(Ready ready) {
    for (unsigned round = 0; round < BriefSpinRounds; ++round) {
        if (ready()) {
            return true;
        }
        YieldProcessor();
    }
    return false;
}
