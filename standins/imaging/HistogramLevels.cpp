// Polarity and brightness from a histogram.
#include "HistogramLevels.h"

#include <algorithm>

namespace tovex::imaging {

namespace {

std::uint64_t Total(const std::uint32_t* counters, int levels) {
    std::uint64_t total = 0;
    for (int i = 0; i < levels; ++i)
        total += counters[i];
    return total;
}

int Scaled(int level, int levels) {
    return static_cast<int>(static_cast<long long>(level) * 256 / levels);
}

}  // namespace

bool IsPositiveHistogram(const std::uint32_t* counters, int levels) {
    const std::uint64_t total = Total(counters, levels);
    std::uint64_t upper = 0;
    for (int i = levels / 2; i < levels; ++i)
        upper += counters[i];
    return upper * 2 >= total;
}

int HistogramPercentile(const std::uint32_t* counters, int levels, int share) {
    const std::uint64_t total = Total(counters, levels);
    if (total == 0)
        return 0;
    const std::uint64_t wanted = (total * static_cast<std::uint64_t>(share) + 99) / 100;
    std::uint64_t running = 0;
    for (int i = 0; i < levels; ++i) {
        running += counters[i];
        if (running >= wanted && running > 0)
            return Scaled(i, levels);
    }
    return Scaled(levels - 1, levels);
}

int BrightnessOfHistogram(const std::uint32_t* counters, int levels, bool negative, int exposure) {
    const int low = HistogramPercentile(counters, levels, 5);
    const int high = HistogramPercentile(counters, levels, 95);
    // Midway is the same for either polarity (ink and paper only change places); the exposure
    // moves the level towards the paper, so that faint strokes stay ink.
    const int slice = std::clamp((low + high + 1) / 2 + (negative ? -exposure : exposure), 0, 254);
    return 255 - slice;
}

}  // namespace tovex::imaging
