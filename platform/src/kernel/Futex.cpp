// Futex sleeps and wakes.
#include "kernel/Futex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>

namespace tovex::platform::futex {
namespace {

using Steady = std::chrono::steady_clock;

// The steady clock is CLOCK_MONOTONIC, which both futex calls below take absolute times on.
timespec AbsoluteTime(Steady::time_point until) {
    // Whole seconds come off first, since the kernel rejects a tv_nsec of 1,000,000,000 or more:
    // 2.5 s becomes tv_sec 2 and tv_nsec 500,000,000.
    const auto since = until.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timespec time{};
    time.tv_sec = static_cast<time_t>(seconds.count());
    time.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    return time;
}

// Set once the kernel has answered ENOSYS, so that later waits on several words skip the call. It
// guards no other data, so relaxed order is enough: a thread that misses the store just gets
// ENOSYS itself.
std::atomic<bool> vectoredWaitMissing{false};

}  // namespace

// True does not say why the sleep ended: a wake, a timeout, a signal and an already changed word
// look alike, so the caller has to check its state again.
bool Wait(std::span<const Watch> watches, Steady::time_point until) {
    const bool forever = until == Steady::time_point::max();
    timespec deadline = forever ? timespec{} : AbsoluteTime(until);
    if (watches.size() == 1) {
        const Watch& watch = watches[0];
        // The BITSET form takes an absolute deadline where plain FUTEX_WAIT takes a relative one.
        // The private flag must match the one Wake uses for the word, or the wake misses this
        // sleeper.
        const int operation = FUTEX_WAIT_BITSET | (watch.shared ? 0 : FUTEX_PRIVATE_FLAG);
        ::syscall(SYS_futex, watch.word, operation, watch.seen, forever ? nullptr : &deadline,
                  nullptr, FUTEX_BITSET_MATCH_ANY);
        return true;
    }
    if (vectoredWaitMissing.load(std::memory_order_relaxed))
        return false;
    std::vector<futex_waitv> waiters(watches.size());
    for (std::size_t i = 0; i < watches.size(); ++i) {
        waiters[i].val = watches[i].seen;
        waiters[i].uaddr = reinterpret_cast<std::uintptr_t>(watches[i].word);
        waiters[i].flags = FUTEX_32 | (watches[i].shared ? 0 : FUTEX_PRIVATE_FLAG);
    }
    const long result =
        ::syscall(SYS_futex_waitv, waiters.data(), static_cast<unsigned>(waiters.size()), 0,
                  forever ? nullptr : &deadline, CLOCK_MONOTONIC);
    // Other failures, such as EAGAIN for a changed word or ETIMEDOUT, count as a sleep that ended.
    if (result < 0 && errno == ENOSYS) {
        vectoredWaitMissing.store(true, std::memory_order_relaxed);
        return false;
    }
    return true;
}

void Wake(std::uint32_t* word, bool shared) {
    ::syscall(SYS_futex, word, FUTEX_WAKE | (shared ? 0 : FUTEX_PRIVATE_FLAG), INT_MAX, nullptr,
              nullptr, 0);
}

}  // namespace tovex::platform::futex
