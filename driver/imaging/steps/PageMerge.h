// Two half pages joined side by side into one page, as the spread-size processing delivers a
// book spread scanned as two sides: the left image, then to its right the right image, the
// shorter one filled below its end.
#pragma once

#include <windows.h>

class CImageInfo;

// Bit 0 of MergeLeftRight's flags: lines end on a byte, not on 4 bytes.
inline constexpr DWORD kMergeByteAlignedLines = 0x1;

// A new page that holds `left` and, to its right, `right`; both inputs are deleted. With one
// input null the other comes back unchanged. The output is as high as the higher input; below
// the end of the shorter one its part is 0 (8-bit) or 1 bits (one-bit). Both inputs must agree
// in bits per sample (1 or 8), samples per pixel, sample order and negative flag, and hold their
// lines; otherwise PIX_ERR_SOFTWARE. Out of memory: PIX_ERR_NOMEM. On every failure both inputs
// are deleted.
CImageInfo* MergeLeftRight(CImageInfo* left, CImageInfo* right, DWORD flags);
