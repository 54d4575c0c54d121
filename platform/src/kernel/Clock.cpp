// The platform clock: real time scaled, plus whatever tests moved it forward; or, for tests,
// time that moves only when told to or when every known thread waits (kernel/WaitEngine.cpp).
//
// Every change of the clock is made with KernelLock() held (then the clock's own lock), so the
// wait engine sees it at one instant with the waits it wakes.
#include "tovex/clock.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "kernel/KernelObject.h"
#include "kernel/WaitEngine.h"

namespace tovex::platform {
namespace {

using Steady = std::chrono::steady_clock;

struct ClockState {
    std::mutex lock;
    Steady::time_point realBase = Steady::now();
    double virtualBase = 0;  // virtual ms at realBase; the time itself while it auto-advances
    double scale = 1.0;
    bool autoAdvance = false;
    std::int64_t wallAtStart = 0;  // ms since 1970 when virtual time was 0
    double startVirtual = 0;
};

double ScaleFromEnvironment() {
    const char* text = std::getenv("TOVEX_TIME_SCALE");
    if (text == nullptr)
        return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    return (end != text && scale > 0) ? scale : 1.0;
}

ClockState& State() {
    static ClockState* state = [] {
        auto* s = new ClockState;
        // Start near the system's uptime so tick counts look like Windows'.
        s->virtualBase = static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(s->realBase.time_since_epoch())
                .count());
        s->startVirtual = s->virtualBase;
        s->wallAtStart = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        s->scale = ScaleFromEnvironment();
        return s;
    }();
    return *state;
}

double NowLocked(ClockState& s) {
    if (s.autoAdvance)
        return s.virtualBase;
    const double realElapsed =
        std::chrono::duration<double, std::milli>(Steady::now() - s.realBase).count();
    return s.virtualBase + realElapsed * s.scale;
}

// Makes the time read now the new base, so that a change of speed starts from it.
void Rebase(ClockState& s) {
    s.virtualBase = NowLocked(s);
    s.realBase = Steady::now();
}

}  // namespace

std::uint64_t Clock::NowMs() {
    ClockState& s = State();
    std::lock_guard lock(s.lock);
    return static_cast<std::uint64_t>(NowLocked(s));
}

std::int64_t Clock::WallMs() {
    ClockState& s = State();
    std::lock_guard lock(s.lock);
    return s.wallAtStart + static_cast<std::int64_t>(NowLocked(s) - s.startVirtual);
}

Steady::time_point Clock::RealInstant(std::uint64_t virtualMs) {
    ClockState& s = State();
    std::lock_guard lock(s.lock);
    if (s.autoAdvance)
        return static_cast<double>(virtualMs) <= s.virtualBase ? Steady::now()
                                                               : Steady::time_point::max();
    const double realMs = (static_cast<double>(virtualMs) - s.virtualBase) / s.scale;
    if (realMs > 1e12)
        return Steady::time_point::max();
    return s.realBase + std::chrono::duration_cast<Steady::duration>(
                            std::chrono::duration<double, std::milli>(realMs));
}

void Clock::SetScale(double scale) {
    if (!(scale > 0))
        return;
    {
        std::lock_guard kernel(KernelLock());
        ClockState& s = State();
        std::lock_guard lock(s.lock);
        Rebase(s);
        s.scale = scale;
    }
    WakeAllWaiters();
}

double Clock::Scale() {
    ClockState& s = State();
    std::lock_guard lock(s.lock);
    return s.scale;
}

void Clock::Advance(std::uint64_t ms) {
    {
        std::lock_guard kernel(KernelLock());
        ClockState& s = State();
        std::lock_guard lock(s.lock);
        s.virtualBase += static_cast<double>(ms);
    }
    WakeAllWaiters();
}

void Clock::SetAutoAdvance(bool on) {
    {
        std::lock_guard kernel(KernelLock());
        ClockState& s = State();
        std::lock_guard lock(s.lock);
        Rebase(s);
        // Standing still, the clock stands on a whole millisecond, never behind a reading
        // already made (QueryPerformanceCounter reads parts of a millisecond).
        if (on && !s.autoAdvance)
            s.virtualBase = std::ceil(s.virtualBase);
        s.autoAdvance = on;
    }
    WakeAllWaiters();
}

bool Clock::AutoAdvances() {
    ClockState& s = State();
    std::lock_guard lock(s.lock);
    return s.autoAdvance;
}

void MoveAutoAdvancingClockTo(std::uint64_t virtualMs) {
    ClockState& s = State();
    std::lock_guard lock(s.lock);
    if (s.autoAdvance && static_cast<double>(virtualMs) > s.virtualBase)
        s.virtualBase = static_cast<double>(virtualMs);
}

}  // namespace tovex::platform
