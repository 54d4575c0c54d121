// Flatbed lines arrive right to left; the reader turns each one round in the caller's buffer,
// pixel by pixel: bit by bit at 1 bit, byte by byte at 8, in 2-, 3- and 6-byte pixels at 16,
// 24 and 48 bits.
#pragma once

#include <cstdint>
#include <span>

namespace tovex::lld {

// False (nothing changed) for another depth or a line that is not whole pixels.
bool MirrorLine(std::span<std::uint8_t> line, unsigned bitsPerPixel);

}  // namespace tovex::lld
