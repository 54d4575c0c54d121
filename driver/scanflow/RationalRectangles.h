// The scan area's small toolkit: rationals on a grid of 1/12000 inch with both terms inside 16
// bits, normalised points and rectangles, the page rotation codes (1, 2, 3, 4 for 0, 90, 180 and
// 270 degrees; any other code counts as 0), and the rotation of points and rectangles inside a
// page, in pixels and in inches. Free functions without state.
#pragma once

#include <windows.h>

#include "tags/values/SDKRatC.h"

namespace ScanField {

// A page's size before a rotation: width and length.
struct PixelSize {
    LONG width;
    LONG length;
};
struct RationalSize {
    SDKRatC width;
    SDKRatC length;
};
struct PixelPoint {
    LONG x;
    LONG y;
};
struct RationalPoint {
    SDKRatC x;
    SDKRatC y;
};
struct RationalRect {
    SDKRatC left;
    SDKRatC top;
    SDKRatC right;
    SDKRatC bottom;
};

// n/d as v/12000 with v = trunc(n/d x 12000 + 0.0005), reduced, then both terms halved (toward
// zero) until each lies in -32768..32767 (a quotient beyond that becomes the bound over 1). A
// numerator of 0 keeps the pair as it is; a
// denominator of 0 under another numerator throws PIX_ERR_PARAM (the quotient has no value).
void NormalizeRational(LONG& numerator, LONG& denominator);
SDKRatC MakeRational(const SDKRatC& value);
// Each value normalised into the target; 0 (nothing written) for a null target, else 1.
int MakeRationalPoint(RationalPoint* point, SDKRatC x, SDKRatC y);
int MakeRationalRect(RationalRect* rect, SDKRatC left, SDKRatC top, SDKRatC right, SDKRatC bottom);

LONG RotationCodeToDegrees(LONG code);
// degrees(to) - degrees(from), plus 360 when negative: 0, 90, 180 or 270.
LONG RotationDelta(LONG fromCode, LONG toCode);

// Rotations by 0, 90, 180 or 270 degrees inside the page (any other angle leaves the value as
// it is). A rectangle comes back ordered (left <= right, top <= bottom), also at 0 degrees.
void RotatePoint(const PixelSize& page, PixelPoint& point, LONG degrees);
void RotateRectByAngle(const PixelSize& page, RECT& rect, LONG degrees);
void RotateRect(const PixelSize& page, RECT& rect, LONG fromCode, LONG toCode);
// The rational forms; every result coordinate is normalised.
void RotateRationalPoint(const RationalSize& page, RationalPoint& point, LONG degrees);
void RotateRationalRectByAngle(const RationalSize& page, RationalRect& rect, LONG degrees);
void RotateRationalRect(const RationalSize& page, RationalRect& rect, LONG fromCode, LONG toCode);

// "<name>: (l,t)-(r,b)  width=w, height=h" into the driver log (the caller tests that it is on).
void LogRect(const char* name, const RECT& rect);

}  // namespace ScanField
