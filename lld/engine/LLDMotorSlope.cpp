// Slope tables.
#include "engine/LLDMotorSlope.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace tovex::lld {

std::optional<LLDMotorSlope> LLDMotorSlope::Create(unsigned entries, int gamma, int minimumSpeed,
                                                   int defaultSpeed, int maximumSpeed) {
    if (entries < 2 || gamma <= 0 || minimumSpeed <= 0 || defaultSpeed <= 0 || maximumSpeed <= 0)
        return std::nullopt;
    LLDMotorSlope slope;
    slope.defaultSpeed_ = defaultSpeed;
    // Every page's set-up and moves ask for the same few curves: the last ones made are kept,
    // so that a curve's logarithms and powers are worked out once. They are the library's, not
    // a thread's: a thread's own objects with destructors would keep the library loaded past
    // its unload when the thread ends just before it (their destructors run at the thread's
    // very end, after the thread counts as ended).
    struct Curve {
        unsigned entries = 0;
        int gamma = 0;
        int maximumSpeed = 0;
        std::vector<std::uint32_t> values;
    };
    struct KeptCurves {
        std::mutex lock;
        std::array<Curve, 8> curves;  // under lock
        std::size_t next = 0;         // under lock
    };
    static KeptCurves kept;
    std::lock_guard guard(kept.lock);
    const auto found =
        std::find_if(kept.curves.begin(), kept.curves.end(), [&](const Curve& curve) {
            return curve.entries == entries && curve.gamma == gamma &&
                   curve.maximumSpeed == maximumSpeed;
        });
    if (found != kept.curves.end()) {
        slope.entries_ = found->values;
    } else {
        slope.entries_.resize(entries);
        const double last = entries - 1;
        for (unsigned i = 1; i < entries; ++i) {
            const double speed = maximumSpeed * std::exp(std::log(i / last) / (gamma / 100.0));
            slope.entries_[i] = static_cast<std::uint32_t>(speed);
        }
        kept.curves[kept.next] = Curve{entries, gamma, maximumSpeed, slope.entries_};
        kept.next = (kept.next + 1) % kept.curves.size();
    }
    slope.entries_[0] =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(minimumSpeed), slope.entries_[1]);
    return slope;
}

std::uint32_t LLDMotorSlope::TimerValue(double speed) const {
    if (speed <= 0)
        return 0xFFFF;  // slower than anything the timer holds
    const double value = std::floor(clockHz_ / (speed * divisor_));
    if (value >= 0x10000)
        return 0xFFFF;
    return value <= 0 ? 1 : static_cast<std::uint32_t>(value);
}

bool LLDMotorSlope::SetTiming(int clockMHz, unsigned p, unsigned m, unsigned q) {
    clockHz_ = std::max(clockMHz, 1) * 1000000.0;
    divisor_ = static_cast<double>(std::max(p, 1u)) * std::max(m, 1u) * std::max(q, 1u);
    const double first = entries_.front() > 0 ? clockHz_ / (entries_.front() * divisor_) : 1e30;
    const double end = entries_.back() > 0 ? clockHz_ / (entries_.back() * divisor_) : 1e30;
    return first <= 0xFFFF && end >= 1;
}

unsigned LLDMotorSlope::Convert(std::span<std::uint16_t> out, int target) const {
    const std::size_t count = std::min(out.size(), entries_.size());
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::uint16_t>(TimerValue(entries_[i]));
    const std::uint32_t limit = std::clamp<std::uint32_t>(
        target == -1 ? TimerValue(defaultSpeed_) : static_cast<std::uint32_t>(std::max(target, 1)),
        1, 0xFFFF);
    for (std::size_t k = 0; k < count; ++k) {
        if (out[k] <= limit) {
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(k),
                      out.begin() + static_cast<std::ptrdiff_t>(count),
                      static_cast<std::uint16_t>(limit));
            return static_cast<unsigned>(k + 1);
        }
    }
    return static_cast<unsigned>(count);
}

}  // namespace tovex::lld
