// Edge emphasis through Leptonica's unsharp masking.
#include "EdgeEmphasis.h"

#include <algorithm>
#include <cstring>

#include <leptonica/allheaders.h>

#include "LeptonicaPix.h"

namespace tovex::imaging {

ImagingResult EmphasiseEdges(const GreyPlane& source, int level, const GreyTarget& target) {
    // A plane under 3 pixels either way has no sample with a full neighbourhood, so it is copied.
    // Only the width is moved, not the line padding, and memmove allows a line to be copied onto
    // itself.
    if (level <= 0 || source.width < 3 || source.height < 3) {
        for (int y = 0; y < source.height; ++y)
            std::memmove(target.data + y * target.stride, source.data + y * source.stride,
                         static_cast<std::size_t>(source.width));
        return ImagingResult::Done;
    }
    const PixPtr grey = PixFromPlane(source);
    if (!grey)
        return ImagingResult::NoMemory;
    // Level 2 gives 0.25; level 12 is capped at 8 and gives 1.
    const float fraction = static_cast<float>(std::min(level, kEdgeLevelFull)) / kEdgeLevelFull;
    const PixPtr sharp(pixUnsharpMaskingGray(grey.get(), 1, fraction));
    if (!sharp)
        return ImagingResult::NoMemory;
    CopyPixLines(sharp.get(), target);
    return ImagingResult::Done;
}

}  // namespace tovex::imaging
