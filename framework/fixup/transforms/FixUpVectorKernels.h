// The inner loops of the fix-up transforms that plain code cannot bring near the memory's speed:
// three plane lines interleaved into pixels, 24-bit pixels in reverse order, and 8-bit colour
// reduced to its 6x6x6 cube index. Each comes as portable code and, on processors with SSSE3, as
// byte shuffles over 16 pixels at a time; Best() picks once per process. Both give the same bytes.
#pragma once

#include <windows.h>

#include <cstddef>

namespace FixUpKernels {

struct KernelSet {
    // output[3p + k] = plane k's byte p, for p < pixels.
    void (*interleavePlanes)(const BYTE* red, const BYTE* green, const BYTE* blue,
                             std::size_t pixels, BYTE* output);
    // Output pixel p (3 bytes, in their order) = line pixel (linePixels - 1 - p), for
    // p < outputPixels <= linePixels.
    void (*mirrorPixels24)(const BYTE* line, std::size_t linePixels, std::size_t outputPixels,
                           BYTE* output);
    // output[p] = 36 * level(red) + 6 * level(green) + level(blue) of the RGB pixel p, where
    // level(v) = v * 6 / 256.
    void (*reduceToCube)(const BYTE* rgb, std::size_t pixels, BYTE* output);
};

const KernelSet& Portable();
// The shuffle kernels, or null when the processor cannot run them.
const KernelSet* Vector();
const KernelSet& Best();

}  // namespace FixUpKernels
