// Judgements over a caller's histogram (counter i for sample level i of `levels` levels): the
// page's polarity and the brightness for binarising it. Levels are scaled to 0-255. The counters
// are read in the caller's own 32-bit type (a Windows DWORD is not std::uint32_t).
#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace tovex::imaging {

namespace histogram {

template <class Counter>
std::uint64_t Total(const Counter* counters, int levels) {
    static_assert(std::is_unsigned_v<Counter> && sizeof(Counter) <= sizeof(std::uint32_t));
    std::uint64_t total = 0;
    for (int i = 0; i < levels; ++i)
        total += counters[i];
    return total;
}

inline int Scaled(int level, int levels) {
    return static_cast<int>(static_cast<long long>(level) * 256 / levels);
}

}  // namespace histogram

// True when at least half of the samples lie in the upper half of the levels (a light page).
template <class Counter>
bool IsPositiveHistogram(const Counter* counters, int levels) {
    const std::uint64_t total = histogram::Total(counters, levels);
    std::uint64_t upper = 0;
    for (int i = levels / 2; i < levels; ++i)
        upper += counters[i];
    return upper * 2 >= total;
}

// The level (0-255) below which `share` (in hundredths) of the samples lie; 0 for no samples.
template <class Counter>
int HistogramPercentile(const Counter* counters, int levels, int share) {
    const std::uint64_t total = histogram::Total(counters, levels);
    if (total == 0)
        return 0;
    const std::uint64_t wanted = (total * static_cast<std::uint64_t>(share) + 99) / 100;
    std::uint64_t running = 0;
    for (int i = 0; i < levels; ++i) {
        running += counters[i];
        if (running >= wanted && running > 0)
            return histogram::Scaled(i, levels);
    }
    return histogram::Scaled(levels - 1, levels);
}

// The brightness 1-255 whose slice level (255 - brightness) lies midway between the ink level
// (the 5th percentile; of a negative page, the 95th) and the paper level (the 95th; the 5th),
// the slice level moved by `exposure` towards the paper (up; for a negative page, down).
template <class Counter>
int BrightnessOfHistogram(const Counter* counters, int levels, bool negative, int exposure) {
    const int low = HistogramPercentile(counters, levels, 5);
    const int high = HistogramPercentile(counters, levels, 95);
    // Midway is the same for either polarity (ink and paper only change places); the exposure
    // moves the level towards the paper, so that faint strokes stay ink.
    const int slice = std::clamp((low + high + 1) / 2 + (negative ? -exposure : exposure), 0, 254);
    return 255 - slice;
}

}  // namespace tovex::imaging
