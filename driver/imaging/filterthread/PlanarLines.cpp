// Line-ordered colour as pixel triplets. Four pixels at a time become three 32-bit words on a
// little-endian processor (every one this driver is built for), which takes about a third of the
// byte-by-byte loop's time; the rest of a line, and other processors, go byte by byte.
#include "imaging/filterthread/PlanarLines.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "image/CImageInfo.h"

namespace {

std::uint32_t LoadWord(const BYTE* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

void StoreWord(BYTE* bytes, std::uint32_t word) {
    std::memcpy(bytes, &word, sizeof word);
}

// Red, green and blue of four pixels (one word of each plane) as their twelve triplet bytes.
void InterleaveFour(BYTE* destination, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    constexpr std::uint32_t Byte = 0xFF;
    StoreWord(destination,
              (red & Byte) | (green & Byte) << 8 | (blue & Byte) << 16 | (red >> 8 & Byte) << 24);
    StoreWord(destination + 4, (green >> 8 & Byte) | (blue >> 8 & Byte) << 8 |
                                   (red >> 16 & Byte) << 16 | (green >> 16 & Byte) << 24);
    StoreWord(destination + 8,
              (blue >> 16 & Byte) | (red >> 24) << 8 | (green >> 24) << 16 | (blue >> 24) << 24);
}

}  // namespace

void InterleavePlanarLines(const CImageInfo& image, LONG first, LONG count, BYTE* destination) {
    const LONG width = image.Width();
    const LONGLONG planeStride = image.Sync();
    const LONGLONG lineBytes = planeStride * 3;
    const LONG fourWide = std::endian::native == std::endian::little ? width / 4 * 4 : 0;
    for (LONG line = first; line < first + count; ++line) {
        const BYTE* red = image.GetPtr() + line * lineBytes;
        const BYTE* green = red + planeStride;
        const BYTE* blue = green + planeStride;
        LONG x = 0;
        for (; x < fourWide; x += 4) {
            InterleaveFour(destination, LoadWord(red + x), LoadWord(green + x), LoadWord(blue + x));
            destination += 12;
        }
        for (; x < width; ++x) {
            destination[0] = red[x];
            destination[1] = green[x];
            destination[2] = blue[x];
            destination += 3;
        }
    }
}
