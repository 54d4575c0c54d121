// The lamp's light over time.
#include "Lamp.h"

#include <algorithm>

namespace tovex::sim {

// Tracks a lamp's warmth as a stored value plus a linear change since the last settled time,
// rising while lit and falling while dark, and so settles it before each switch or failure change,
// while the old state still sets the direction.
Lamp::Lamp(std::uint64_t warmUpMs, double coldBrightness)
    : warmUpMs_(warmUpMs), coldBrightness_(std::clamp(coldBrightness, 0.0, 1.0)) {}

double Lamp::Warmth(std::uint64_t nowMs) const {
    if (warmUpMs_ == 0)
        return 1;
    const double change =
        static_cast<double>(nowMs - std::min(nowMs, settledMs_)) / static_cast<double>(warmUpMs_);
    return std::clamp(Lit() ? warmth_ + change : warmth_ - change, 0.0, 1.0);
}

void Lamp::Settle(std::uint64_t nowMs) {
    warmth_ = Warmth(nowMs);
    settledMs_ = nowMs;
}

void Lamp::Switch(bool on, std::uint64_t nowMs) {
    Settle(nowMs);
    on_ = on;
}

void Lamp::SetFailure(Failure failure, std::uint64_t nowMs) {
    Settle(nowMs);
    failure_ = failure;
}

double Lamp::Brightness(std::uint64_t nowMs) const {
    if (!Lit())
        return 0;
    // With a cold brightness of 0.5 and a warmth of 0.4 this gives 0.5 + 0.5 * 0.4 = 0.7.
    return coldBrightness_ + (1 - coldBrightness_) * Warmth(nowMs);
}

void Lamp::PowerCycle(std::uint64_t nowMs) {
    on_ = false;
    warmth_ = 0;
    settledMs_ = nowMs;
}

}  // namespace tovex::sim
