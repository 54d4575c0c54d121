// The blank-skip thresholds: the dot counts of the blank-page test, the slider's range and the
// additive terms per resolution, as the model sets them at the open and the thresholds file
// QorScanParam.dat in the maker's shared folder replaces them.
//
// The file is an INI file with one section, "<driver base name>_BlankSkip". Its integer keys
// (decimal) are MaxLimitDotCount, ProductMaxLimitDotCount, Max, Min, Default, TurningPoint and
// TurningPointDotCount; BlankSkipPlusLength counts the BlankSkipPlus_<n> values (at most 20, a
// larger count reads 20), which are decimal numbers: resolutions in dpi at even indexes, the
// additive term of that resolution at odd ones. A key that is missing, does not hold a number of
// its range or does not fit its buffer keeps the value it had (the model's), so a damaged file
// never leaves a threshold the blank-page test cannot use.
#pragma once

#include <windows.h>

#include <array>

#include "object/CapabilityRecords.h"

struct BlankSkipThresholds {
    static constexpr int PlusCapacity = 20;
    // The blank-page test's dot-count limit, and the slider's dot count at level 100.
    LONG lMaxLimitDotCount = 0;
    LONG lProductMaxLimitDotCount = 0;
    // Read and kept; no step uses them.
    LONG lTurningPoint = 0;
    LONG lTurningPointDotCount = 0;
    // (resolution, additive term) pairs of the blank-page test; lPlusLength values are meant.
    std::array<double, PlusCapacity> dBlankSkipPlus{};
    LONG lPlusLength = 14;
};

// The bit of the ReadPage tag's value that turns blank-page skip on.
inline constexpr LONG BlankSkipReadBit = 0x4;

// The thresholds the Varkon Tovex starts with.
BlankSkipThresholds TovexBlankSkipThresholds();

// Reads the thresholds' section of an INI file into `thresholds` and the slider's range into
// `level` (Max, Min, Default: kept unless the three read give Min <= Default <= Max inside
// 0 .. 100). Nothing changes for a file that cannot be read.
void ReadBlankSkipThresholds(const char* file, const char* section, BlankSkipThresholds& thresholds,
                             LevelCapability& level);

// The dot count a page may hold and still be blank at a slider level (0 to 100): level x 25
// below 50, then evenly up to the product's limit at 100, truncated. A level outside 0 .. 100
// counts as the nearer end.
LONG BlankSkipDotThreshold(LONG level, LONG productMaxLimitDotCount);
