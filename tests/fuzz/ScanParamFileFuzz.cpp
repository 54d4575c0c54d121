// Fuzz target: the blank-skip thresholds file of any content, read over the Varkon Tovex's
// thresholds. Every value read lands in its range or keeps the model's value: dot counts not
// negative, at most 20 resolution terms, each finite, those behind the count untouched, a level
// range of 0 .. 100 that holds its default, and a dot-count threshold inside its bounds at
// every level.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzProfileFile.h"
#include "scanflow/BlankSkipParameters.h"

using namespace tovex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteProfileFile(std::string_view(reinterpret_cast<const char*>(data), size));
    const BlankSkipThresholds model = TovexBlankSkipThresholds();
    BlankSkipThresholds thresholds = model;
    LevelCapability level{0, 100, 10, 1};
    ReadBlankSkipThresholds(kProfilePath, "Tovex_BlankSkip", thresholds, level);

    if (thresholds.lMaxLimitDotCount < 0 || thresholds.lProductMaxLimitDotCount < 0)
        std::abort();
    if (thresholds.lPlusLength < 0 || thresholds.lPlusLength > BlankSkipThresholds::PlusCapacity)
        std::abort();
    for (int index = 0; index < BlankSkipThresholds::PlusCapacity; ++index) {
        const double value = thresholds.dBlankSkipPlus[static_cast<std::size_t>(index)];
        if (!std::isfinite(value))
            std::abort();
        if (index >= thresholds.lPlusLength &&
            value != model.dBlankSkipPlus[static_cast<std::size_t>(index)])
            std::abort();
    }
    if (level.lMin < 0 || level.lMax > 100 || level.lMin > level.lDefault ||
        level.lDefault > level.lMax || level.lStep != 1)
        std::abort();
    const LONG bound = std::max<LONG>(1250, thresholds.lProductMaxLimitDotCount);
    for (LONG at = level.lMin; at <= level.lMax; ++at) {
        const LONG threshold = BlankSkipDotThreshold(at, thresholds.lProductMaxLimitDotCount);
        if (threshold < 0 || threshold > bound)
            std::abort();
    }
    return 0;
}
