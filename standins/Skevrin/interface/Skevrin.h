// What callers of Skevrin.dll, the maker's deskew library, see: its six exports. One page at a
// time: rm_slant straightens a page and keeps what it found for the getters (callers serialise
// their use of the library).
//
//   rms_modeset(mode)   -1 answers the current mode; otherwise sets it and answers it. Bit 0: the
//                       page is grey or colour (the depth argument of rm_slant already says so);
//                       bit 2 (4): move the sheet found to the top-left corner. Other bits: 87.
//   rm_slant(...)       0 done, 1 no angle measurable (the destination is not written), 8 out of
//                       memory, 87 a bad argument (also SetLastError(87)).
//   get_slant()         the last angle in degrees, positive when the content was turned
//                       counter-clockwise as a person sees the page; rm_slant turned it
//                       clockwise by that much, and Pivolt's rotations take it as it is.
//   rms_getwidth/height the sheet's size on the straightened page (the page's own size when no
//                       dark backing surrounds the sheet).
//   rms_getinfo(words)  six words: the last rm_slant result, the angle in hundredths of a degree,
//                       the confidence in hundredths, the sheet's x and y before any move, the
//                       mode used.
#pragma once

#include "windef.h"

// Bits of rm_slant's depth argument: 1, 8, 24 (pixel order) or 124 (line-planar 24 bits).
constexpr LONG kSkevrinLinePlanar24 = 124;
// Samples (or luminances) below rm_slant's parameter are dark; 128 is what callers pass. Values
// outside 1 … 255 mean 128.
constexpr LONG kSkevrinDefaultDarkLevel = 128;
constexpr LONG kSkevrinModeMoveSheet = 4;

typedef LONG(WINAPI* RmSlantFunction)(const BYTE* source, BYTE* destination, LONG sync, LONG width,
                                      LONG height, LONG bits, LONG parameter);
typedef double(WINAPI* GetSlantFunction)();
typedef LONG(WINAPI* RmsGetSizeFunction)();
typedef LONG(WINAPI* RmsModeSetFunction)(LONG mode);
typedef LONG(WINAPI* RmsGetInfoFunction)(LONG* information);
