// Correction of the header of a JPEG-compressed window before it reaches the application: the
// frame header (SOF0) gets the window's real width and length when they are known, and the
// stream gets a JFIF APP0 segment with the scan resolution, inserted before the first marker
// that is neither SOI nor APP0 when the scanner sent none. Everything from the first bytes that
// are not a marker segment (the entropy-coded data) passes unchanged.
#pragma once

#include <windows.h>

#include <array>
#include <span>
#include <vector>

// The 18-byte JFIF APP0 segment: version 1.2, dots per inch, both densities = `resolution`.
std::array<BYTE, 18> FixUpJfifApp0(LONG resolution);

struct FixUpJpegWindow {
    LONG width = 0;       // 0 keeps the frame header's samples per line
    LONG length = 0;      // 0 keeps the frame header's number of lines
    LONG resolution = 0;  // dots per inch for the JFIF header
};

// The most 0xFF fill bytes accepted before a marker code; more end the correction there, so that
// no segment outgrows the largest data message.
constexpr int FixUpJpegMostFillBytes = 14;

// Answers the corrected stream of a whole window. A width or length outside 0 ... 65,535 (what
// the frame header's 16-bit fields hold) is refused with -4501 before anything is written.
std::vector<BYTE> FixUpJpegHeader(std::span<const BYTE> stream, const FixUpJpegWindow& window);
