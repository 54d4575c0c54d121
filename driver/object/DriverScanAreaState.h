// The driver object's scan-area state beside the per-side areas (m_Commands.m_SideScanArea):
// the last hardware size detection in inches, the scan window in inches the page start restores,
// the switch that offers the requested scan area at all, and the range of the Marginmm setting,
// whose maximum is the margin allowance of the territory's bounds.
//
// Writers: the size detection (the hardware record) and the page start's restore of the scan
// area (the window in inches), on the thread that runs the scan; the open sets the switch and the
// margin range. Readers: the territory computations on the scan thread and on the application's
// thread (page-loaded check, message pre-handling) while no scan step writes them. No field is
// written by two running threads, so none needs a lock.
#pragma once

#include <windows.h>

#include <array>

#include "tags/values/SDKRatC.h"

// The scanner's own size detection of the last page: the upper-left corner and the size in
// inches (the scanner's value over its base unit), and whether the record holds a detection.
struct HardPaperSizeDetect {
    SDKRatC UpperLeftX;
    SDKRatC UpperLeftY;
    SDKRatC Width;
    SDKRatC Length;
    bool bValid = false;
};

// The margins the hardware detection read with the size (with deskew on), in inches.
struct HardPaperMargin {
    SDKRatC Left;
    SDKRatC Top;
    SDKRatC Right;
    SDKRatC Bottom;
};

// The scan window in inches: upper-left corner, width and length.
struct ScanWindowInches {
    SDKRatC XPosition;
    SDKRatC YPosition;
    SDKRatC ImageWidth;
    SDKRatC ImageLength;
};

// The requested scan area in pixels, built afresh for each territory computation; the three
// further words stay 0.
struct ScanAreaPixelData {
    LONG lXPosition = 0;
    LONG lYPosition = 0;
    LONG lWidth = 0;
    LONG lLength = 0;
    LONG lReserved[3] = {};
};

// The scanner's size limits, from the capability table (keys 3100 to 3107): the smallest width
// and length in units of the basic resolution and in inches, the largest width and length in
// inches.
struct ScannerSizeLimits {
    LONG lMinWidthPixels = 0;
    SDKRatC MinWidthInch;
    SDKRatC MaxWidthInch;
    LONG lMinLengthPixels = 0;
    SDKRatC MinLengthInch;
    SDKRatC MaxLengthInch;
};

// A smallest and a largest value in inches.
struct RationalRange {
    SDKRatC minimum;
    SDKRatC maximum;
};

// What the size notice found on the page, for the image territory (one record for window 1 or
// -1, one for any other): the area in pixels at `XResolution`, the same in inches, whether it
// is set, and the window's rotation when it was found.
struct DetectedRegionRecord {
    LONG lX = 0;
    LONG lY = 0;
    LONG lWidth = 0;
    LONG lLength = 0;
    SDKRatC XResolution;
    SDKRatC YResolution;
    SDKRatC XInch;
    SDKRatC YInch;
    SDKRatC WidthInch;
    SDKRatC LengthInch;
    LONG lValid = 0;
    LONG lRotation = 0;
};

struct DriverScanAreaState {
    HardPaperSizeDetect m_HardPaperSizeDetect;
    HardPaperMargin m_HardPaperMargin;
    std::array<DetectedRegionRecord, 2> m_DetectedRegion{};
    ScanWindowInches m_ScanWindowInch;
    // The requested scan area is offered at all (the open sets it; IsScanAreaEnabled tests it
    // first).
    bool m_bScanAreaOffered = true;
    // The range of Marginmm in millimetres.
    LONG m_lMarginmmMinimum = -10;
    LONG m_lMarginmmMaximum = 10;
    // The last computed answer whether the page is larger than the scan window.
    bool m_bScanWindowSmaller = false;
};
