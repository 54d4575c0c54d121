// What callers of Orvand.dll, the maker's text-orientation library, see:
// OcrRecognizeDirection(image, out degrees) over a one-bit page (either polarity: the rarer value
// is ink). Answers 0 with the clockwise turn (0, 90, 180 or 270 degrees, as a person sees the
// page, the turn the driver's rotation takes) that sets the text upright; 1 when the page shows
// too little text for an answer (out value 0); 8 out of memory; 87 a bad image (also
// SetLastError(87)). The page is taken at its resolution (0: 300 dpi).
#pragma once

#include "windef.h"

struct OcrDirectionImage {
    LPBYTE buffer;
    LONG sync;   // bytes per line
    LONG width;  // pixels per line
    LONG height;
    LONG xResolution;
};

typedef LONG(WINAPI* OcrRecognizeDirectionFunction)(const OcrDirectionImage* image,
                                                    LONG* direction);
