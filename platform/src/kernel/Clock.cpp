// The platform clock: real time scaled, plus whatever tests moved it forward; or, for tests,
// time that moves only when told to or when every known thread waits (kernel/WaitEngine.cpp).
//
// Every change of the clock is made with KernelLock() held (then the clock's own lock), so the
// wait engine sees it at one instant with the waits it wakes. Readings take no lock.
#include "tovex/clock.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kernel/KernelObject.h"
#include "kernel/WaitEngine.h"
#include "tovex/wait_testing.h"

namespace tovex::platform {
namespace {

using Steady = std::chrono::steady_clock;

// The clock's changing fields. Readers (every tick count and time-out) take no lock: they
// copy the fields and keep the copy when no change ran meanwhile (an even `sequence` that
// did not move); changes are made under `lock`, between two steps of `sequence`.
struct ClockFields {
    Steady::time_point realBase;
    double virtualBase = 0;  // virtual ms at realBase; the time itself while it auto-advances
    double scale = 1.0;
    bool autoAdvance = false;
};

struct ClockState {
    std::mutex lock;  // serialises the changes
    std::atomic<std::uint64_t> sequence{0};
    std::atomic<std::int64_t> realBaseTicks{0};
    std::atomic<double> virtualBase{0};
    std::atomic<double> scale{1.0};
    std::atomic<bool> autoAdvance{false};
    std::int64_t wallAtStart = 0;  // ms since 1970 when virtual time was 0
    double startVirtual = 0;

    ClockFields Read() const {
        for (;;) {
            const std::uint64_t before = sequence.load(std::memory_order_acquire);
            ClockFields fields;
            fields.realBase =
                Steady::time_point(Steady::duration(realBaseTicks.load(std::memory_order_relaxed)));
            fields.virtualBase = virtualBase.load(std::memory_order_relaxed);
            fields.scale = scale.load(std::memory_order_relaxed);
            fields.autoAdvance = autoAdvance.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && sequence.load(std::memory_order_relaxed) == before)
                return fields;
        }
    }
    // With `lock` held.
    void Write(const ClockFields& fields) {
        const std::uint64_t before = sequence.load(std::memory_order_relaxed);
        sequence.store(before + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        realBaseTicks.store(fields.realBase.time_since_epoch().count(), std::memory_order_relaxed);
        virtualBase.store(fields.virtualBase, std::memory_order_relaxed);
        scale.store(fields.scale, std::memory_order_relaxed);
        autoAdvance.store(fields.autoAdvance, std::memory_order_relaxed);
        sequence.store(before + 2, std::memory_order_release);
    }
};

// TOVEX_TIME_SCALE=auto: the process runs on the auto-advancing clock (see below).
bool AutoAdvanceFromEnvironment() {
    const char* text = std::getenv("TOVEX_TIME_SCALE");
    return text != nullptr && std::strcmp(text, "auto") == 0;
}

double ScaleFromEnvironment() {
    const char* text = std::getenv("TOVEX_TIME_SCALE");
    if (text == nullptr || AutoAdvanceFromEnvironment())
        return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    return (end != text && scale > 0) ? scale : 1.0;
}

ClockState& State() {
    static ClockState* state = [] {
        auto* s = new ClockState;
        ClockFields fields;
        fields.realBase = Steady::now();
        // Start near the system's uptime so tick counts look like Windows'.
        fields.virtualBase =
            static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    fields.realBase.time_since_epoch())
                                    .count());
        fields.scale = ScaleFromEnvironment();
        s->startVirtual = fields.virtualBase;
        s->wallAtStart = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        s->Write(fields);
        return s;
    }();
    return *state;
}

double NowOf(const ClockFields& f) {
    if (f.autoAdvance)
        return f.virtualBase;
    const double realElapsed =
        std::chrono::duration<double, std::milli>(Steady::now() - f.realBase).count();
    return f.virtualBase + realElapsed * f.scale;
}

// Makes the time read now the new base, so that a change of speed starts from it.
void Rebase(ClockFields& f) {
    f.virtualBase = NowOf(f);
    f.realBase = Steady::now();
}

// A process started with TOVEX_TIME_SCALE=auto runs on the auto-advancing clock from its start,
// the thread that loads the platform (the program's main thread) known, as AutoAdvancingClock
// makes a test's thread. A test starts a program on an in-process simulated scanner so: its
// waits and time-outs are then exact, whatever the machine's load.
[[maybe_unused]] const bool kAutoAdvancesFromStart = [] {
    if (!AutoAdvanceFromEnvironment())
        return false;
    static AutoAdvancingClock* const clock = new AutoAdvancingClock;
    return clock != nullptr;
}();

}  // namespace

std::uint64_t Clock::NowMs() {
    return static_cast<std::uint64_t>(NowOf(State().Read()));
}

std::int64_t Clock::WallMs() {
    ClockState& s = State();
    return s.wallAtStart + static_cast<std::int64_t>(NowOf(s.Read()) - s.startVirtual);
}

Steady::time_point Clock::RealInstant(std::uint64_t virtualMs) {
    const ClockFields f = State().Read();
    if (f.autoAdvance)
        return static_cast<double>(virtualMs) <= f.virtualBase ? Steady::now()
                                                               : Steady::time_point::max();
    const double realMs = (static_cast<double>(virtualMs) - f.virtualBase) / f.scale;
    if (realMs > 1e12)
        return Steady::time_point::max();
    return f.realBase + std::chrono::duration_cast<Steady::duration>(
                            std::chrono::duration<double, std::milli>(realMs));
}

void Clock::SetScale(double scale) {
    if (!(scale > 0))
        return;
    {
        std::lock_guard kernel(KernelLock());
        ClockState& s = State();
        std::lock_guard lock(s.lock);
        ClockFields f = s.Read();
        Rebase(f);
        f.scale = scale;
        s.Write(f);
    }
    WakeAllWaiters();
}

double Clock::Scale() {
    return State().Read().scale;
}

void Clock::Advance(std::uint64_t ms) {
    {
        std::lock_guard kernel(KernelLock());
        ClockState& s = State();
        std::lock_guard lock(s.lock);
        ClockFields f = s.Read();
        f.virtualBase += static_cast<double>(ms);
        s.Write(f);
    }
    WakeAllWaiters();
}

void Clock::SetAutoAdvance(bool on) {
    {
        std::lock_guard kernel(KernelLock());
        ClockState& s = State();
        std::lock_guard lock(s.lock);
        ClockFields f = s.Read();
        Rebase(f);
        // Standing still, the clock stands on a whole millisecond, never behind a reading
        // already made (QueryPerformanceCounter reads parts of a millisecond).
        if (on && !f.autoAdvance)
            f.virtualBase = std::ceil(f.virtualBase);
        f.autoAdvance = on;
        s.Write(f);
    }
    WakeAllWaiters();
}

bool Clock::AutoAdvances() {
    return State().Read().autoAdvance;
}

void MoveAutoAdvancingClockTo(std::uint64_t virtualMs) {
    ClockState& s = State();
    std::lock_guard lock(s.lock);
    ClockFields f = s.Read();
    if (f.autoAdvance && static_cast<double>(virtualMs) > f.virtualBase) {
        f.virtualBase = static_cast<double>(virtualMs);
        s.Write(f);
    }
}

}  // namespace tovex::platform
