// The scan area as the device is to receive it: the inch area tags turned into pixels at the
// current resolution, kept within the model's limits and the page size, aligned as the device
// needs, and turned with the scan and data orientations.
#include <algorithm>

#include "driverbase/SDKDriverBaseC.h"
#include "tags/values/SDKChoicePtrC.h"

namespace {

// Multiples of `alignment` (at least 1) below and above a value, for negative values too.
LONG RoundDown(LONG value, LONG alignment) {
    const LONG step = alignment > 0 ? alignment : 1;
    // The remainder of a negative value is negative in C++, so the step is added and the remainder
    // taken again: -5 with step 8 gives 3, and the result is -8.
    const LONG remainder = ((value % step) + step) % step;
    return value - remainder;
}

LONG RoundUp(LONG value, LONG alignment) {
    const LONG step = alignment > 0 ? alignment : 1;
    // 17 with step 8 becomes 24 and is rounded down to 24; 16 becomes 23 and goes back to 16.
    return RoundDown(value + step - 1, step);
}

// Whole pixels of a length at a resolution, truncated or rounded up.
LONG Pixels(const SDKRatC& inches, const SDKRatC& resolution) {
    return (inches * resolution).ToLong();
}

LONG PixelsRoundedUp(const SDKRatC& inches, const SDKRatC& resolution) {
    const SDKRatC product = inches * resolution;
    const LONG denominator = product.Denominator() != 0 ? product.Denominator() : 1;
    // One third of an inch at 200 gives 200/3: 67 here, 66 from Pixels.
    return (product.Numerator() + denominator - 1) / denominator;
}

LONG OrientationOf(SDKTagBaseC* tag) {
    // A missing tag counts as orientation 1, which leaves the axes unswapped in the parity tests
    // below.
    return tag != nullptr ? tag->GetLong(0) : 1;
}

SDKRatC RationalOf(SDKTagBaseC* tag) {
    return tag != nullptr ? tag->GetRational(0) : SDKRatC(0, 1);
}

}  // namespace

// An alignment in pixels; a negative one is a number of bytes at the current depth.
LONG SDKDriverBaseC::GetPositionAlignment(bool yAxis) {
    // The alignment table holds the X and Y positions at 0 and 1, and the width and length sizes
    // at 2 and 3.
    const LONG value = Capabilities().m_lAlign[yAxis ? 1 : 0];
    if (value >= 0) {
        return value > 0 ? value : 1;
    }
    const LONG bits = GetBitsPerPixelRounded();
    // -4 means 4 pixels at 8 bits and 32 pixels at 1 bit. At 24 bits, -1 divides to 0, which is
    // raised to 1 so that callers never align to nothing.
    const LONG pixels = bits > 0 ? (-value * 8) / bits : 1;
    return pixels > 0 ? pixels : 1;
}

LONG SDKDriverBaseC::GetSizeAlignment(bool lengthAxis) {
    const LONG value = Capabilities().m_lAlign[lengthAxis ? 3 : 2];
    if (value >= 0) {
        return value > 0 ? value : 1;
    }
    const LONG bits = GetBitsPerPixelRounded();
    const LONG pixels = bits > 0 ? (-value * 8) / bits : 1;
    return pixels > 0 ? pixels : 1;
}

// The selected page's length is at most the largest width plus 5 %.
bool SDKDriverBaseC::PageFitsMaximumWidth() {
    SDKTagBaseC* pageSize = NamedTag(SDKNamedTag::PageSize);
    if (pageSize == nullptr || !pageSize->IsEnabled()) {
        return false;
    }
    LONG length = 0;
    pageSize->GetChoice()->FindAscii(pageSize->GetAscii(), &length);
    // With a largest width of 8.5 inches the bound is 8.925, so a page 11 inches long does not
    // fit.
    return Capabilities().m_MaxWidth * SDKRatC(105, 100) >= SDKUnpackRational(length);
}

// The X rules hold when the axis, turned by the orientations, is the device's X axis.
void SDKDriverBaseC::GetAreaLimits(bool xAxis, SDKRatC* minimum, SDKRatC* maximum) {
    const LONG scan = OrientationOf(NamedTag(SDKNamedTag::ScanOrientation));
    const LONG data = OrientationOf(NamedTag(SDKNamedTag::DataOrientation));
    const LONG axis = xAxis ? 1 : 0;
    // Only the lowest bits matter: with both orientations 1 the X axis takes the X rules, and with
    // scan orientation 2 it takes the Y rules.
    const bool xRules = ((scan ^ data ^ axis) & 1) != 0;
    const SDKCapabilitiesC& limits = Capabilities();
    if (minimum != nullptr) {
        const SDKRatC resolution =
            RationalOf(NamedTag(xRules ? SDKNamedTag::XResolution : SDKNamedTag::YResolution));
        const LONG pixels = xRules ? limits.m_lMinWidthPixels : limits.m_lMinLengthPixels;
        // The pixel minimum is turned into inches, so 200 pixels at 100 per inch are 2 inches, and
        // the larger of this and the inch minimum applies.
        SDKRatC value = SDKRatC(pixels, 1) / resolution;
        const SDKRatC& smallest = xRules ? limits.m_MinWidth : limits.m_MinLength;
        *minimum = smallest > value ? smallest : value;
    }
    if (maximum != nullptr) {
        SDKTagBaseC* pageSize = NamedTag(SDKNamedTag::PageSize);
        LONG length = 0;
        const LONG width = pageSize != nullptr
                               ? pageSize->GetChoice()->FindAscii(pageSize->GetAscii(), &length)
                               : 0;
        // The side of the page follows the data orientation alone: X takes the width at
        // orientation 1 and the length at 2.
        SDKRatC value = SDKUnpackRational((axis & 1) != (data & 1) ? length : width);
        const SDKRatC& largest = xRules ? limits.m_MaxWidth : limits.m_MaxLength;
        // A largest size of zero sets no limit, leaving the page size as the maximum.
        if (largest > SDKRatC(0, 1) && largest < value) {
            value = largest;
        }
        *maximum = value;
    }
}

void SDKDriverBaseC::GetPixelLimits(bool xAxis, LONG* minimum, LONG* maximum, LONG* sizeAlignment,
                                    LONG* positionAlignment) {
    SDKRatC minimumInches;
    SDKRatC maximumInches;
    GetAreaLimits(xAxis, &minimumInches, &maximumInches);
    const SDKRatC resolution =
        RationalOf(NamedTag(xAxis ? SDKNamedTag::XResolution : SDKNamedTag::YResolution));
    // The minimum is rounded up and the maximum truncated, so the pixel range stays within the
    // inch range.
    LONG smallest = std::max<LONG>(PixelsRoundedUp(minimumInches, resolution), 1);
    LONG largest = Pixels(maximumInches, resolution);

    const LONG scan = OrientationOf(NamedTag(SDKNamedTag::ScanOrientation));
    const LONG data = OrientationOf(NamedTag(SDKNamedTag::DataOrientation));
    const SDKCapabilitiesC& capabilities = Capabilities();
    const LONG rotation = capabilities.m_lRotationMode;
    // In mode 0 the X axis has the width rules whatever the orientations; in mode 1 the
    // orientations can hand them to the Y axis.
    const bool widthRules =
        (rotation == 0 && xAxis) || (rotation == 1 && ((scan ^ data ^ (xAxis ? 1 : 0)) & 1) != 0);
    const LONG devicePixelsMinimum =
        widthRules ? capabilities.m_lMinWidthPixels : capabilities.m_lMinLengthPixels;
    const LONG devicePixelsMaximum =
        widthRules ? capabilities.m_lMaxWidthPixels : capabilities.m_lMaxLengthPixels;
    smallest = std::max(smallest, devicePixelsMinimum);
    // Zero stands for no pixel maximum.
    if (devicePixelsMaximum != 0 && devicePixelsMaximum < largest) {
        largest = devicePixelsMaximum;
    }
    const LONG size = GetSizeAlignment(!widthRules);
    const LONG position = GetPositionAlignment(!widthRules);
    // Both ends move inwards to multiples of the size alignment: with 16, a minimum of 50 becomes
    // 64 and a maximum of 1700 becomes 1696.
    if (minimum != nullptr) {
        *minimum = RoundUp(smallest, size);
    }
    if (maximum != nullptr) {
        *maximum = RoundDown(largest, size);
    }
    if (sizeAlignment != nullptr) {
        *sizeAlignment = size;
    }
    if (positionAlignment != nullptr) {
        *positionAlignment = position;
    }
}

// The size argument is a switch: 0 asks for the position, any other value for the extent, and its
// amount is not used.
LONG SDKDriverBaseC::GetPixelWindow(bool xAxis, LONG size) {
    SDKTagBaseC* positionTag =
        NamedTag(xAxis ? SDKNamedTag::XPositionInch : SDKNamedTag::YPositionInch);
    SDKTagBaseC* sizeTag =
        NamedTag(xAxis ? SDKNamedTag::ImageWidthInch : SDKNamedTag::ImageLengthInch);
    const SDKRatC resolution =
        RationalOf(NamedTag(xAxis ? SDKNamedTag::XResolution : SDKNamedTag::YResolution));
    const LONG position = Pixels(RationalOf(positionTag), resolution);
    LONG extent = Pixels(RationalOf(sizeTag), resolution);
    LONG minimum = 0;
    LONG maximum = 0;
    LONG sizeAlignment = 1;
    LONG positionAlignment = 1;
    GetPixelLimits(xAxis, &minimum, &maximum, &sizeAlignment, &positionAlignment);
    const LONG alignedPosition = RoundDown(position, positionAlignment);
    if (size == 0) {
        return alignedPosition;
    }
    // Aligning moves the start down, so the extent grows by the same distance to keep the far edge
    // covered. Position 13 and extent 100, aligned to 8 and 16, give position 8 and 105 rounded up
    // to 112.
    extent = RoundUp(std::max(extent + position - alignedPosition, minimum), sizeAlignment);
    if (alignedPosition + extent > maximum) {
        // With a maximum of 115 that window would end at 120, so the 107 pixels left are rounded
        // down to 96.
        extent = RoundDown(maximum - alignedPosition, sizeAlignment);
    }
    // A position beyond the area leaves no window rather than a negative one.
    return std::max<LONG>(extent, 0);
}

// A window that the orientations turn so that it counts from the opposite edge is measured
// from that edge.
LONG SDKDriverBaseC::GetDevicePixelWindow(bool xAxis, LONG size) {
    // In this mode the requested axis is used as it is, without turning or mirroring.
    if (Capabilities().m_lDeviceWindowMode == 1) {
        return GetPixelWindow(xAxis, size);
    }
    LONG scan = OrientationOf(NamedTag(SDKNamedTag::ScanOrientation));
    const LONG data = OrientationOf(NamedTag(SDKNamedTag::DataOrientation));
    const bool deviceAxis = ((scan ^ data ^ (xAxis ? 1 : 0)) & 1) != 0;
    if (Capabilities().m_bWindowQuirk && data == (scan % 2) + 1) {
        // This turns the scan by half a turn, swapping 1 with 3 and 2 with 4. The parity stays the
        // same, so the axis chosen above remains right and only the edge test changes.
        scan = ((scan + 1) % 4) + 1;
    }
    const LONG turn = xAxis ? data - scan : scan - data;
    // For orientations 1 to 4 these are the differences equal to 2 or 3 modulo 4; X with scan 1
    // and data 3 gives 2 and counts from the opposite edge.
    const bool fromOppositeEdge = turn == -2 || turn == -1 || turn == 2 || turn == 3;
    // The extent is the same from either edge, so it needs no mirroring.
    if (size != 0) {
        return GetPixelWindow(deviceAxis, 1);
    }
    LONG position = GetPixelWindow(deviceAxis, 0);
    if (fromOppositeEdge) {
        LONG maximum = 0;
        LONG positionAlignment = 1;
        GetPixelLimits(deviceAxis, nullptr, &maximum, nullptr, &positionAlignment);
        // With a maximum of 1700, position 100 and extent 800, the distance from the other edge is
        // 800. It is aligned again because the subtraction can leave it between steps.
        position = RoundDown(maximum - position - GetPixelWindow(deviceAxis, 1), positionAlignment);
    }
    return position;
}
