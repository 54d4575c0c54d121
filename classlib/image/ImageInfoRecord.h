// The image information record: the description of a pixel buffer that a CImageInfo keeps and
// that the page filters hand unchanged, by address, to the maker's image libraries.
//
// The field order and meaning are fixed. The buffer field is pointer-sized, so the record is
// 64 bytes on this 64-bit build (52 on the old 32-bit one); lSize states the real size, and
// readers that check it compare against sizeof(ImageInfoRecord).
#pragma once

#include "windef.h"

// Sample order of colour images.
#define PIXEL_ORDER 0  // the samples of one pixel lie together: red, green, blue
#define LINE_ORDER 1   // each line holds one plane per sample: the red, green, then blue plane

struct ImageInfoRecord {
    LONG lSize;         // sizeof(ImageInfoRecord)
    LPBYTE lpBuffer;    // first byte of line 0
    LONG lXpos;         // left edge within the page, in pixels
    LONG lYpos;         // top edge within the page, in lines
    LONG lWidth;        // pixels per line
    LONG lHeight;       // lines
    LONG lSync;         // bytes per line of one plane
    LONG lBufferSize;   // bytes described: line length of all planes times height
    LONG lBps;          // bits per sample: 1, 8, 12 (two samples in three bytes) or 16
    LONG lSpp;          // samples per pixel: 1 or 3
    LONG lOrder;        // PIXEL_ORDER or LINE_ORDER
    LONG lXResolution;  // dots per inch
    LONG lYResolution;  // dots per inch
};
