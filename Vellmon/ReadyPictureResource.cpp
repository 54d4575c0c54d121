// The program's resource table: bitmap resource 129, the monitor's picture for the scanner's
// display (ReadyPicture.inc), as a one-bit device-independent bitmap of 320 x 32 whose columns
// beyond the rows' 160 are black. Linked into the program (and into the monitor's tests, which
// run the watch inside the test program).
#include <array>
#include <cstddef>
#include <cstdint>

#include "tovex/resources.h"
#include "winuser.h"

namespace {

constexpr std::size_t kWidth = 320;
constexpr std::size_t kHeight = 32;
constexpr std::size_t kDrawnWidth = 160;
constexpr std::size_t kHeaderSize = 40;
constexpr std::size_t kColourTableSize = 2 * 4;
constexpr std::size_t kRowBytes = kWidth / 8;  // already a multiple of 4
constexpr std::size_t kSize = kHeaderSize + kColourTableSize + kHeight * kRowBytes;

using Picture = std::array<BYTE, kSize>;

constexpr const char* kRows[] = {
#define READY_PICTURE_ROW(row) row,
#include "ReadyPicture.inc"
#undef READY_PICTURE_ROW
};
static_assert(std::size(kRows) == kHeight);

constexpr void Put32(Picture& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t index = 0; index < 4; ++index)
        bytes[offset + index] = static_cast<BYTE>(value >> (8 * index));
}

// The header, the colours black (0) and white (1), the rows bottom first; '.' is white.
constexpr Picture Pack() {
    Picture bytes{};
    Put32(bytes, 0, kHeaderSize);
    Put32(bytes, 4, kWidth);
    Put32(bytes, 8, kHeight);
    bytes[12] = 1;  // planes
    bytes[14] = 1;  // bits per pixel
    Put32(bytes, 20, kHeight * kRowBytes);
    for (std::size_t channel = 0; channel < 3; ++channel)
        bytes[kHeaderSize + 4 + channel] = 0xFF;
    for (std::size_t row = 0; row < kHeight; ++row) {
        const std::size_t rowStart =
            kHeaderSize + kColourTableSize + (kHeight - 1 - row) * kRowBytes;
        for (std::size_t column = 0; column < kDrawnWidth; ++column) {
            if (kRows[row][column] == '.')
                bytes[rowStart + column / 8] |= static_cast<BYTE>(0x80u >> (column % 8));
        }
    }
    return bytes;
}

constexpr Picture kReadyPicture = Pack();

}  // namespace

extern "C" const TovexResourceEntry TovexResourceTable[] = {
    {RT_BITMAP, MAKEINTRESOURCEA(129), kReadyPicture.data(),
     static_cast<DWORD>(kReadyPicture.size())},
    {nullptr, nullptr, nullptr, 0},
};
