// The library's own pictures for the scanner's display (GlyphbitsArt.inc), 32 x 32 pixels each
// inside a one-pixel frame with rounded corners, kept as one-bit bitmap resources that callers
// name by number. This is their registration with the stand-in; the Windows build carries the
// same bits as bitmap resources in the library's file (WritePictureResources.cmake).
#include <array>
#include <cstddef>

#include "Glyphbits.h"
#include "tovex/resources.h"

namespace {

constexpr std::size_t kSide = 32;
constexpr std::size_t kHeaderSize = 40;
constexpr std::size_t kColourTableSize = 2 * 4;
constexpr std::size_t kRowBytes = kSide / 8;  // already a multiple of 4
constexpr std::size_t kPictureSize = kHeaderSize + kColourTableSize + kSide * kRowBytes;

using Art = std::array<const char*, kSide>;
using PackedPicture = std::array<BYTE, kPictureSize>;

constexpr void Put32(PackedPicture& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t index = 0; index < 4; ++index)
        bytes[offset + index] = static_cast<BYTE>(value >> (8 * index));
}

// The picture as a device-independent bitmap without its file header: the header, the
// colours black (0) and white (1), and the rows bottom first.
constexpr PackedPicture Pack(const Art& art) {
    PackedPicture bytes{};
    Put32(bytes, 0, kHeaderSize);
    Put32(bytes, 4, kSide);
    Put32(bytes, 8, kSide);
    bytes[12] = 1;  // planes
    bytes[14] = 1;  // bits per pixel
    Put32(bytes, 20, kSide * kRowBytes);
    for (std::size_t channel = 0; channel < 3; ++channel)
        bytes[kHeaderSize + 4 + channel] = 0xFF;
    for (std::size_t row = 0; row < kSide; ++row) {
        const std::size_t rowStart = kHeaderSize + kColourTableSize + (kSide - 1 - row) * kRowBytes;
        for (std::size_t column = 0; column < kSide; ++column) {
            if (art[row][column] != '#')
                bytes[rowStart + column / 8] |= static_cast<BYTE>(0x80u >> (column % 8));
        }
    }
    return bytes;
}

#define GLYPHBITS_ART(number, name, ...) constexpr PackedPicture name = Pack({__VA_ARGS__});
#include "GlyphbitsArt.inc"
#undef GLYPHBITS_ART

}  // namespace

extern "C" const TovexResourceEntry TovexResourceTable[] = {
#define GLYPHBITS_ART(number, name, ...) \
    {RT_BITMAP, MAKEINTRESOURCEA(number), name.data(), static_cast<DWORD>(name.size())},
#include "GlyphbitsArt.inc"
#undef GLYPHBITS_ART
    {nullptr, nullptr, nullptr, 0},
};
