// Flatbed lines arrive right to left; the reader turns each one round in the caller's buffer,
// pixel by pixel: bit by bit at 1 bit, byte by byte at 8, in 2-, 3- and 6-byte pixels at 16,
// 24 and 48 bits. Two-sided 1-bit lines are cut into their sides bit by bit.
#pragma once

#include <cstdint>
#include <span>

namespace tovex::lld {

// False (nothing changed) for another depth or a line that is not whole pixels.
bool MirrorLine(std::span<std::uint8_t> line, unsigned bitsPerPixel);

// `line` turned round into `out` in one pass (the same sizes, whole pixels); false (nothing
// written) otherwise. The same result as a copy and MirrorLine.
bool MirrorCopyLine(std::span<std::uint8_t> out, std::span<const std::uint8_t> line,
                    unsigned bitsPerPixel);

// Clears the bits of a 1-bit line's last byte past its `pixels`; a line of other than
// ceil(pixels / 8) bytes is left alone.
void ClearBitsPastPixels(std::span<std::uint8_t> line, std::uint32_t pixels);

// A 1-bit line whose pixels need not fill whole bytes: bits first .. first + pixels - 1 of
// `device` (most significant bit first) hold the pixels from the right; `out` receives them
// from the left, the leftmost pixel in the most significant bit of its first byte, its bits
// past the last pixel zero. False (nothing written) when either span is too short.
bool MirrorBitLine(std::span<std::uint8_t> out, std::span<const std::uint8_t> device,
                   std::uint64_t first, std::uint32_t pixels);

// A 1-bit line's pixels taken as they lie: bits first .. first + pixels - 1 of `device`
// (most significant bit first) go to `out` from its first bit, its bits past the last pixel
// zero. False (nothing written) when either span is too short.
bool CopyBitPixels(std::span<std::uint8_t> out, std::span<const std::uint8_t> device,
                   std::uint64_t first, std::uint32_t pixels);

}  // namespace tovex::lld
