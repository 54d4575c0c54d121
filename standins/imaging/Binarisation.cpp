// Binarisation through Leptonica, whose one-bit images hold 1 for dark: its result is inverted
// so that light samples give 1.
#include "Binarisation.h"

#include <leptonica/allheaders.h>

#include "LeptonicaPix.h"

namespace tovex::imaging {

namespace {

ImagingResult DeliverLightAsOne(PixPtr dark, const GreyTarget& target) {
    if (!dark || !pixInvert(dark.get(), dark.get()))
        return ImagingResult::NoMemory;
    CopyPixLines(dark.get(), target);
    return ImagingResult::Done;
}

}  // namespace

ImagingResult BinariseAtLevel(const GreyPlane& source, int sliceLevel, const GreyTarget& target) {
    const PixPtr grey = PixFromPlane(source);
    if (!grey)
        return ImagingResult::NoMemory;
    // Leptonica gives 1 below the threshold: its inverse is 1 at or above it.
    return DeliverLightAsOne(PixPtr(pixThresholdToBinary(grey.get(), sliceLevel)), target);
}

ImagingResult BinariseByDiffusion(const GreyPlane& source, const GreyTarget& target) {
    const PixPtr grey = PixFromPlane(source);
    if (!grey)
        return ImagingResult::NoMemory;
    return DeliverLightAsOne(PixPtr(pixDitherToBinary(grey.get())), target);
}

}  // namespace tovex::imaging
