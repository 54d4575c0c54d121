// What callers of Vantrel.dll, the maker's punch-hole removal library, see: its two exports and
// their records. Both answer the number of holes filled (0 or more), or -1 with the last error
// set: 87 for a bad descriptor or option record (a size word other than the record's size, a
// buffer size below lines × line bytes), 8 out of memory.
//
//   ImgDeleteHole1(image, 0, option)             holes found on the image itself; option word
//                                                 1: samples (luminance) below it are dark
//                                                 (128); word 2: 1 when the page was made by
//                                                 error diffusion
//   ImgDeleteHole2(page, 0, reference, option)   holes found on the one-bit reference (usually
//                                                 100 dpi), filled on the page and on the added
//                                                 page (option words 3 and 4)
//
// A hole: a round dark blob 4 to 9 mm across lying in the 25 mm bands along the page's edges;
// it is filled with the median colour of the paper around it. One bit: the rarer value is dark.
#pragma once

#include "windef.h"

struct DeleteHoleImageDesc {
    LPBYTE buffer;
    LONG width;         // pixels per line
    LONG height;        // lines
    LONG lineSync;      // bytes per line of all planes
    LONG bufferSize;    // at least lineSync × height
    LONG resolution;    // dots per inch
    BYTE bitsPerPixel;  // 1, 8 or 24
    BYTE reserved[3];
    LONG linePlanar;  // 1: each line holds the red, green, blue planes (24 bits)
};

struct DeleteHoleOption1 {
    LONG size;  // sizeof(DeleteHoleOption1)
    LONG darkLevel;
    LONG errorDiffusion;
};

struct DeleteHoleOption2 {
    LONG size;  // sizeof(DeleteHoleOption2)
    LONG reserved1;
    LONG reserved2;
    LONG hasAddedPage;
    const DeleteHoleImageDesc* addedPage;
    LONG reserved[5];
};

typedef LONG(WINAPI* ImgDeleteHole1Function)(const DeleteHoleImageDesc* image, LPVOID reserved,
                                             const DeleteHoleOption1* option);
typedef LONG(WINAPI* ImgDeleteHole2Function)(const DeleteHoleImageDesc* page, LPVOID reserved,
                                             const DeleteHoleImageDesc* reference,
                                             const DeleteHoleOption2* option);
