// What callers of Pivolt.dll, the maker's free-rotation library, see: its three exports, one per
// depth (1, 8 and 24 bits in pixel order), each turning the source about its centre onto the
// destination's centre, clockwise by a positive angle in degrees as a person sees the page (the
// angle Skevrin's get_slant answers straightens the page). Destination pixels that come from
// outside the source are 0. Results: 0 done, 8 out of memory, 87 a bad descriptor or centre
// (also SetLastError(87)).
#pragma once

#include "windef.h"

// An image as the rotations take it. The two position words are not read.
struct RotateImageDesc {
    LPBYTE buffer;
    LONG sync;   // bytes per line
    LONG width;  // pixels per line
    LONG x;
    LONG y;
    LONG width2;  // the width again; a different value is refused
    LONG height;  // lines
};

typedef LONG(WINAPI* FreeRotateFunction)(const RotateImageDesc* source,
                                         const RotateImageDesc* destination, POINT sourceCentre,
                                         POINT destinationCentre, double angle);
