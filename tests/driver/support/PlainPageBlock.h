// The page parameter block of a plain page as a test's scan side fills it: one sample per pixel,
// samples together, no compression, black is zero, square pixels, every width and length the
// page's own, and no shading, gamma or edge step asked of the filter steps.
#pragma once

#include <windows.h>

#include "imaging/records/FltParam.h"

namespace tovex::test {

// The scanner state word that asks for no shading, gamma or edge step.
constexpr DWORD PlainScannerState = 0x7000000;

// Fills `block` anew for a page of `width` × `lines` pixels of `bits` bits at `dpi`; lines are
// transferred as `(width × bits + 7) / 8` bytes. A test adds what its case asks beside.
inline void FillPlainPage(FltParam& block, LONG width, LONG lines, LONG bits, LONG dpi) {
    block = FltParam{};
    block.ScanPageWidth = width;
    block.ScanPageLength = lines;
    block.BitsPerSample = bits;
    block.SamplesPerPixel = 1;
    block.Photo = 1;
    block.Planar = 1;
    block.Comp = 1;
    block.TransferWidthSync = (width * bits + 7) / 8;
    block.Width = width;
    block.Length = lines;
    block.XRes = {dpi, 1};
    block.YRes = {dpi, 1};
    block.ImageWidthRatio = {1, 1};
    block.ImageLengthRatio = {1, 1};
    block.TrueWidth = width;
    block.TrueLength = lines;
    block.TrueBitsPerSample = bits;
    block.TrueSamplesPerPixel = 1;
    block.AddScaleWidth = width;
    block.AddScaleLength = lines;
    block.ScannerState = PlainScannerState;
}

}  // namespace tovex::test
