// The arithmetic of the size notice: a detected rectangle made a scan area inside its image, the
// margin around an area the image detection found, and the length of a detected page against
// the lines the scanner sent.
#pragma once

#include <windows.h>

#include <cstdint>

struct SideScanArea;

namespace SizeNoticeArea {

// A rectangle in pixels.
struct PixelRectangle {
    LONG x = 0;
    LONG y = 0;
    LONG width = 0;
    LONG length = 0;
    bool operator==(const PixelRectangle&) const = default;
};

// The rectangle (x, y, width, length, in 64 bits) clipped to an image of `imageWidth` by
// `imageLength` pixels: a part before the image's start is cut off (the far edges stay), a part
// past its end ends at the image's edge. Nothing left of it, or an image without pixels, is
// PIX_ERR_SOFTWARE.
PixelRectangle ClippedToImage(std::int64_t x, std::int64_t y, std::int64_t width,
                              std::int64_t length, LONG imageWidth, LONG imageLength);

// The margin of Marginmm millimetres at a resolution, in whole pixels (negative for a negative
// setting).
LONG MarginPixels(LONG millimetres, LONG resolution);

// The detected area grown by `margin` pixels on every side, clipped to the image.
PixelRectangle WithMargin(const PixelRectangle& detected, LONG margin, LONG imageWidth,
                          LONG imageLength);

// A detected length checked against the lines the scanner sent: never more than those lines,
// and `beyondTolerance` when the two differ by more than three lines (the detection and the image
// disagree).
struct DetectedLength {
    LONG lines = 0;
    bool shortened = false;
    bool beyondTolerance = false;
};
DetectedLength CheckedLength(LONG detected, std::int64_t received);

// value × to ÷ from in 64 bits, multiplication first: a `from` of 0 or below is -4463, a result
// beyond 32-bit values -4433.
LONG Rescaled(LONG value, LONG to, LONG from);
// The side's area, position and size, from its own resolutions to these (each axis Rescaled).
SideScanArea RescaledArea(const SideScanArea& side, LONG xResolution, LONG yResolution);

// The x of the same paper seen from the other side: the scanner's window width (`windowUnits`
// in units of its maximum resolution `maximumResolution`) at `resolution`, less the far edge
// x + width. A maximum resolution of 0 is -4463, a result beyond 32-bit values -4433.
LONG MirroredX(std::int64_t windowUnits, LONG maximumResolution, LONG resolution, LONG x,
               LONG width);

// Whether the scanner processes a page itself: uncompressed (Compression 1), 1 or 8 bits, 1 or
// 3 samples, no text enhancement, and for one bit not the host's own dither.
bool IsScannerProcessable(LONG compression, LONG bits, LONG samples, bool textEnhanced,
                          bool hostDither);

}  // namespace SizeNoticeArea
