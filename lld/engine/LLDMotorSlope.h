// A motor's speed slope for one move: entries rising from the minimum speed to the maximum
// along a gamma curve, turned into the controller's timer values (clock ticks per step).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovex::lld {

class LLDMotorSlope {
public:
    // Nothing for a table the slope cannot be built from: fewer than two entries, a gamma or
    // any speed of 0 or less.
    static std::optional<LLDMotorSlope> Create(unsigned entries, int gamma, int minimumSpeed,
                                               int defaultSpeed, int maximumSpeed);

    // The clock in MHz and the divisor parts p x m x q. True when the first and last timer
    // values fit 1 .. 0xFFFF; values that do not fit are clamped by Convert anyway.
    bool SetTiming(int clockMHz, unsigned p, unsigned m, unsigned q);
    // Writes min(out.size(), entries) timer values, the tail from the first value not above
    // the target on set to the target (-1: the default speed). The result is the number of
    // acceleration entries.
    unsigned Convert(std::span<std::uint16_t> out, int target) const;

    const std::vector<std::uint32_t>& Entries() const { return entries_; }

private:
    LLDMotorSlope() = default;
    std::uint32_t TimerValue(double speed) const;

    std::vector<std::uint32_t> entries_;
    int defaultSpeed_ = 0;
    double clockHz_ = 0;
    double divisor_ = 1;
};

}  // namespace tovex::lld
