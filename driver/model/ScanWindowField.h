// The Tovex's scan field: how a requested area becomes the scanner's window. The document is
// centred in the paper path (10205 units of the basic X resolution); the area the user asked for
// is moved back onto the page rather than cut and never falls below the scanner's minimum size;
// the Marginmm setting widens the window on all four sides; the window never starts left of 0
// and never ends right of the paper path. On the flatbed (document place 1) a window pushed
// before the origin by its margin loses the overshoot on both sides and the image area stays
// inside the scanner's INQUIRY window.
//
// Free functions without state; the model's territory operations feed them from the settings.
#pragma once

#include <windows.h>

#include "commands/WindowSetup.h"
#include "object/DriverScanAreaState.h"
#include "tags/values/SDKRatC.h"

namespace VobScanField {

// An area in inches and in pixels: left, top, width and length.
struct RationalArea {
    SDKRatC x;
    SDKRatC y;
    SDKRatC width;
    SDKRatC length;
};
struct PixelArea {
    LONG x;
    LONG y;
    LONG width;
    LONG length;
};

// The window's edges in pixels.
struct WindowEdges {
    LONG x0;
    LONG y0;
    LONG x1;
    LONG y1;
    LONG Width() const { return x1 - x0; }
    LONG Length() const { return y1 - y0; }
};

// The requested area placed on a page of `pageWidth` by `pageLength` inches: a position before
// the page or past its last minimum-sized place is moved onto it, an area reaching past the page
// is moved back (never cut; to 0 when it is wider than the page), and its size is raised to the
// minimum; then in pixels at `resolution` (truncated).
PixelArea PlaceOnPage(RationalArea area, const SDKRatC& pageWidth, const SDKRatC& pageLength,
                      const SDKRatC& minWidth, const SDKRatC& minLength, const SDKRatC& resolution);

// The margin in pixels at `resolution`: Marginmm x 10 x trunc(resolution) / 254, truncated; with
// a scan resolution `resolution2` (0: none) quantised to its whole pixels and brought back.
LONG MarginPixels(LONG marginMm, const SDKRatC& resolution, LONG resolution2);

// The paper path's width in inches over the basic X resolution (0 throws -4463).
SDKRatC PaperPathInches(LONG basicXResolution);

// The shift that centres a page `pageWidthPixels` wide in the paper path at `resolution`.
LONG CentringOffset(const SDKRatC& pathInches, const SDKRatC& resolution, LONG pageWidthPixels);

// The window of a placed area: widened by `margin` on all sides, shifted by `offset`, kept
// between 0 and the paper path's right end and raised to the minimum size. The top edge is
// neither raised to 0 nor limited by the scanner's length.
WindowEdges MakeWindow(const PixelArea& area, LONG margin, LONG offset, LONG pathPixels,
                       LONG minWidthPixels, LONG minLengthPixels);

// The flatbed's finishing of a territory: a negative true position comes off both sides of the
// true size (the image size follows; never below 0), and the image area is limited to the
// scanner's window (`maxWidth` by `maxLength` pixels).
void TrimForFlatbed(ImageTerritory& territory, LONG maxWidth, LONG maxLength);

// A detected side area at `resolution`: each value over the area's own resolution (in 64 bits;
// a resolution of 0 or below throws PIX_ERR_PARAM).
PixelArea DetectedAreaAt(const SideScanArea& side, LONG resolution);

// The hardware detection's upper-left corner as the side's position (at the side's
// resolutions), and the size notice cleared.
void PositionFromHardware(SideScanArea& side, const HardPaperSizeDetect& hardware);

}  // namespace VobScanField
