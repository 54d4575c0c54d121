// The separator page's line: its width in pixels and its bytes, padded to whole 32-bit words
// (one bit a pixel for a bitonal page, else one byte a sample).
#pragma once

#include <windows.h>

#include <optional>

#include "tags/values/SDKRatC.h"

struct SeparatorLine {
    LONG lWidth;
    LONG lBytesPerLine;
};

// The line over `maximumWidth` inches at `xResolution`, the width truncated; nothing when the
// width is below one pixel, a denominator or the samples are not positive, or a size does not
// fit in 32 bits.
std::optional<SeparatorLine> SeparatorLineSize(const SDKRatC& maximumWidth,
                                               const SDKRatC& xResolution, bool bitonal,
                                               LONG samplesPerPixel);
