// Judgements over a caller's histogram (counter i for sample level i of `levels` levels): the
// page's polarity and the brightness for binarising it. Levels are scaled to 0-255.
#pragma once

#include <cstdint>

namespace tovex::imaging {

// True when at least half of the samples lie in the upper half of the levels (a light page).
bool IsPositiveHistogram(const std::uint32_t* counters, int levels);

// The level (0-255) below which `share` (in hundredths) of the samples lie; 0 for no samples.
int HistogramPercentile(const std::uint32_t* counters, int levels, int share);

// The brightness 1-255 whose slice level (255 - brightness) lies midway between the ink level
// (the 5th percentile; of a negative page, the 95th) and the paper level (the 95th; the 5th),
// the slice level moved by `exposure` towards the paper (up; for a negative page, down).
int BrightnessOfHistogram(const std::uint32_t* counters, int levels, bool negative, int exposure);

}  // namespace tovex::imaging
