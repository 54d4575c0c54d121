// What a page's READ rounds are planned with: the transfer plan of a window (its pixels, lines
// and bytes at the scan resolution) and the sizes of one READ (whole lines of the current
// window, a multiple of the transfer unit).
#pragma once

#include <windows.h>

// The transfer plan of one side's window; the passes and chunks of the read rounds follow the
// words this computation fills.
struct TransferPlan {
    LONG lResolution = 0;
    LONG lPixels = 0;
    LONG lLines = 0;
    LONG lRotation = 0;
    LONG lBitsPerPixel = 0;
    LONG lReserved = 0;  // not written by the computation
    LONG lImageComposition = 0;
    LONG lBytesPerLine = 0;
    LONG lTotalBytes = 0;

    // Width and length in units of `baseResolution` (exchanged at 90 and 270 degrees) at
    // `resolution`: pixels and lines truncated; bytes per line (1 bit: (pixels + 7) / 8, colour
    // (composition 5): 3 per pixel, else 1) raised to an even number; total bytes with ten lines
    // of reserve. A base resolution of 0 throws -4463; a size beyond 32 bits PIX_ERR_PARAM.
    void Compute(LONG resolution, LONG width, LONG length, LONG rotation, LONG bitsPerPixel,
                 LONG imageComposition, LONG baseResolution);
};

// The sizes of one READ: whole lines, the bytes of one line, and their product.
struct TranStatus {
    LONG lLineCount = 0;
    LONG lLineBytes = 0;
    DWORD dwTranByteCount = 0;
};

// A basic resolution of 0 in the scanner's INQUIRY answer: nothing can be divided by it.
inline constexpr LONG PIX_ERR_BAD_BASIC_RESOLUTION = -4463;
