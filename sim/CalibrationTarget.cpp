// The reference sheet's samples.
#include "CalibrationTarget.h"

#include <algorithm>

namespace tovex::sim {

namespace {
constexpr std::uint16_t kLitWhite = 0xE000;
constexpr std::uint16_t kUnlitBase = 0x0400;

// A little variation from column to column, so that shading has something to correct.
std::uint16_t ColumnStep(double column) {
    return static_cast<std::uint16_t>(column < 0 ? 0 : static_cast<std::int64_t>(column));
}

constexpr std::uint16_t kBackUnlitBase = 0x0700;

// What a sensor reads with its lamp off.
Colour16 UnlitSample(std::uint16_t step) {
    const auto value = static_cast<std::uint16_t>(kUnlitBase + (step % 7) * 0x10);
    return {value, value, value};
}

// What the back sensor reads with the upper lamp off: darker noise of its own.
Colour16 BackUnlitSample(std::uint16_t step) {
    const auto value = static_cast<std::uint16_t>(kBackUnlitBase + (step % 5) * 0x18);
    return {value, value, value};
}
}  // namespace

Colour16 CalibrationTarget::Sample(double position, double column, bool lampLit, bool present,
                                   double brightness) {
    const std::uint16_t step = ColumnStep(column);
    if (!lampLit) {
        return UnlitSample(step);
    }
    const bool leadingMark =
        position >= kLeadingMarkStart && column >= kLeadingMarkLeft && column < kLeadingMarkRight;
    const bool sideBand = column >= kSideBandLeft;
    const double reflected = present && (leadingMark || sideBand)
                                 ? kDark
                                 : static_cast<double>(kLitWhite - (step % 13) * 0x40);
    const auto value =
        static_cast<std::uint16_t>(std::clamp(reflected * brightness, 0.0, double{kLitWhite}));
    return {value, value, value};
}

Colour16 CalibrationTarget::BackSample(double column, bool lampLit, double brightness) {
    if (!lampLit) {
        return BackUnlitSample(ColumnStep(column));
    }
    const auto value =
        static_cast<std::uint16_t>(std::clamp(kBackWhite * brightness, 0.0, double{kBackWhite}));
    return {value, value, value};
}

}  // namespace tovex::sim
