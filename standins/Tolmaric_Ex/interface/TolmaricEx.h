// What callers of Tolmaric_Ex.dll, the maker's background-estimating binarisation library, see:
// Table_Bina_Ex(source, destination, brightness), both structures passed by value. The source is
// 8-bit grey; the destination one bit of the same width and height with ink 1 and paper 0 (the
// driver takes a binariser's 1 as dark). Brightness 1 … 255 (other values mean 128): a sample
// brought to the background's level counts as paper at or above 256 − brightness, so a higher
// brightness gives a lighter page. Answers 0; 1 when the page's ground is dark and the bits were
// written as the complement (the caller complements them); 8 out of memory; 87 a bad structure
// (also SetLastError(87)).
#pragma once

#include "windef.h"

struct TolmaricSource {
    LPBYTE address;
    LONG sync;    // bytes per line
    LONG height;  // lines
    LONG reserved1;
    LONG reserved2;
    LONG width;    // pixels per line
    LONG height2;  // the height again; a different value is refused
};

struct TolmaricDestination {
    LPBYTE address;
    LONG size;  // bytes the buffer holds: at least sync × height
    LONG sync;  // bytes per line
};

typedef LONG(WINAPI* TableBinaExFunction)(TolmaricSource source, TolmaricDestination destination,
                                          LONG brightness);
