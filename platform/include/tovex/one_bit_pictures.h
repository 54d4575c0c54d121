// One-bit pictures for a resource table (tovex/resources.h), packed while compiling from rows
// written in the source: '#' black, any other character white, top row first.
//
//     constexpr auto kPicture = tovex::PackOneBitPicture<32, 32>({"#..#", ...});
//     {RT_BITMAP, MAKEINTRESOURCEA(129), kPicture.data(), static_cast<DWORD>(kPicture.size())}
//
// The bytes are a device-independent bitmap without its file header, as a bitmap resource is kept
// on Windows: the 40-byte header, the colours black (0) and white (1), the rows bottom first, each
// padded to four bytes. The Windows build writes the same rows the same way into a resource
// script (cmake/OneBitPictures.cmake).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "windef.h"

namespace tovex {

constexpr std::size_t kOneBitHeaderSize = 40;
constexpr std::size_t kOneBitColourTableSize = 2 * 4;

// The bytes of one row of a picture `width` pixels wide.
constexpr std::size_t OneBitRowBytes(std::size_t width) {
    return (width + 31) / 32 * 4;
}

template <std::size_t Width, std::size_t Height>
using OneBitPicture =
    std::array<BYTE, kOneBitHeaderSize + kOneBitColourTableSize + Height * OneBitRowBytes(Width)>;

// The picture of `rows`, each read over its first `drawnWidth` columns (at most Width); the columns
// from `drawnWidth` on are black. Pack into a constexpr variable: a row shorter than `drawnWidth`
// (or a missing row) then does not compile.
template <std::size_t Width, std::size_t Height>
constexpr OneBitPicture<Width, Height> PackOneBitPicture(
    const std::array<const char*, Height>& rows, std::size_t drawnWidth = Width) {
    static_assert(Width > 0 && Height > 0);
    constexpr std::size_t rowBytes = OneBitRowBytes(Width);
    OneBitPicture<Width, Height> bytes{};
    const auto put32 = [&bytes](std::size_t offset, std::uint32_t value) {
        for (std::size_t index = 0; index < 4; ++index)
            bytes[offset + index] = static_cast<BYTE>(value >> (8 * index));
    };
    put32(0, kOneBitHeaderSize);
    put32(4, Width);
    put32(8, Height);
    bytes[12] = 1;  // planes
    bytes[14] = 1;  // bits per pixel
    put32(20, Height * rowBytes);
    for (std::size_t channel = 0; channel < 3; ++channel)
        bytes[kOneBitHeaderSize + 4 + channel] = 0xFF;
    const std::size_t drawn = drawnWidth < Width ? drawnWidth : Width;
    for (std::size_t row = 0; row < Height; ++row) {
        const std::size_t rowStart =
            kOneBitHeaderSize + kOneBitColourTableSize + (Height - 1 - row) * rowBytes;
        for (std::size_t column = 0; column < drawn; ++column) {
            if (rows[row][column] != '#')
                bytes[rowStart + column / 8] |= static_cast<BYTE>(0x80u >> (column % 8));
        }
    }
    return bytes;
}

}  // namespace tovex
