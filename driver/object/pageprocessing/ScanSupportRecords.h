// Small records the scan-support operations of the driver object exchange with the scan flow
// and the model: the model's scan area in inches, the resolutions the shading data is read at,
// the page-processing record of a side and the result of the text-direction recognition.
#pragma once

#include <windows.h>

#include "tags/values/SDKRatC.h"

// The model's scan area in inches: page width and length, maximum width and length.
struct ScanAreaInches {
    SDKRatC PageWidth;
    SDKRatC PageLength;
    SDKRatC MaxWidth;
    SDKRatC MaxLength;
};

// One resolution of the model's shading read list; a denominator of 0 ends the list.
struct ShadingResolution {
    LONG lNumerator;
    LONG lDenominator;
};

// A page size and the name of its rotated partner; the table ends with a null name.
struct RotatedPageSizeEntry {
    const char* pszName;
    const char* pszRotatedName;
};

// The per-side processing record of the page flow: whether the side's processing is pending.
struct PageProcessRecord {
    bool bPending = false;
};

// What the text-direction recognition reported for the page: whether a result is there,
// whether its angle is valid, and the angle in degrees.
struct DirectionResult {
    bool bPresent = false;
    bool bAngleValid = false;
    LONG lAngle = 0;
};

// The sides the scan flow's per-side operations take.
inline constexpr LONG FrontSide = 0;
inline constexpr LONG BackSide = 1;

// Parses a page's width and length texts (inches unless a text names its unit) into the two
// rationals. Answers 0; a malformed text throws PIX_ERR_PARAM and stores nothing.
LONG ParseRationalText(const char* widthText, const char* lengthText, SDKRatC* width,
                       SDKRatC* length);
