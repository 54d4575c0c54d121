// What callers of lumalib32.dll, the maker's adaptive binarisation library, see: a job per page,
// its parameter block, and the binarisation of an 8-bit grey image (lines of the width rounded
// up to 4 bytes) into a one-bit image (lines of the width's bits rounded up to 32) in the
// complement of the usual polarity: ink 1, paper 0.
//
//   StartLMTRJOB32()              a new job's handle, 0 when none can be made
//   SetLMTRParameter32(h, block)  0, or 87 for an unknown job or a block it cannot use
//   LMTRBinarize32(h, image)      0, 8 out of memory, 87 a bad image; handle 0 (no job) uses the
//                                 block's values as StartLMTRJOB32 sets them
//   EndLMTRJOB32(h)               0, or 87 for an unknown job
//   LMTRVersion32()               0x0100
//
// The parameter block's words (words 0 to 5 integers, 6 to 8 floats, 9 to 12 integers):
//   0  bits per sample of the source: 8 (nothing else is taken)
//   1-5, 7, 11, 12  kept, not read (what the driver writes there: 1, 1, 1, 1, 0, 1.5, 64, 64)
//   6  Sauvola's factor k, 0 … 1 (0.1: the level lies a little below the local mean)
//   8  the neighbourhood's size in pixels, at least 3 (21.0)
//   9  white level: samples at or above are paper (245)
//   10 black level: samples at or below are ink (25)
#pragma once

#include "windef.h"

union LMTRParameterWord {
    LONG integer;
    float real;
};

struct LMTRParameterBlock {
    LMTRParameterWord words[13];
};

struct LMTRImage {
    const BYTE* source;
    BYTE* destination;
    LONG width;
    LONG height;
};

typedef LONG(WINAPI* StartLMTRJOB32Function)();
typedef LONG(WINAPI* SetLMTRParameter32Function)(LONG job, const LMTRParameterBlock* block);
typedef LONG(WINAPI* LMTRBinarize32Function)(LONG job, const LMTRImage* image);
typedef LONG(WINAPI* EndLMTRJOB32Function)(LONG job);
typedef LONG(WINAPI* LMTRVersion32Function)();
