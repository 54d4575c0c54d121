// Turning a line round by pixels.
#include "engine/LLDLineMirror.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TOVEX_LLD_SSSE3 1
#endif

namespace tovex::lld {

namespace {

std::uint8_t ReverseBits(std::uint8_t value) {
    value = static_cast<std::uint8_t>((value & 0xF0) >> 4 | (value & 0x0F) << 4);
    value = static_cast<std::uint8_t>((value & 0xCC) >> 2 | (value & 0x33) << 2);
    return static_cast<std::uint8_t>((value & 0xAA) >> 1 | (value & 0x55) << 1);
}

template <std::size_t Size>
void ReversePixels(std::span<std::uint8_t> line) {
    if (line.size() < 2 * Size)
        return;
    std::uint8_t* left = line.data();
    std::uint8_t* right = line.data() + line.size() - Size;
    while (left < right) {
        std::swap_ranges(left, left + Size, right);
        left += Size;
        right -= Size;
    }
}

// The pixels of `from` in reverse order into `to` (the same size), in one pass.
template <std::size_t Size>
void CopyPixelsReversed(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
    const std::uint8_t* source = from + bytes;
    for (std::size_t done = 0; done < bytes; done += Size) {
        source -= Size;
        std::memcpy(to + done, source, Size);
    }
}

#ifdef TOVEX_LLD_SSSE3

// Five 24-bit pixels turned round in one byte shuffle: output byte j of a block takes byte
// 1 + 3 (4 - j / 3) + j % 3 of the 16 bytes that end with the block's first source pixel (the
// first of them belongs to the pixel before); the sixteenth output byte is zero, and the next
// block or the tail writes over it.
constexpr std::array<std::uint8_t, 16> kFivePixelsReversed = [] {
    std::array<std::uint8_t, 16> mask{};
    for (int j = 0; j < 15; ++j)
        mask[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(1 + 3 * (4 - j / 3) + j % 3);
    mask[15] = 0x80;
    return mask;
}();

// The 24-bit pixels of `from` in reverse order into `to`, five at a time; the last few (whose
// 16-byte load would start before the line or store past it) one by one.
[[gnu::target("ssse3")]] void CopyColourPixelsReversedVector(std::uint8_t* to,
                                                             const std::uint8_t* from,
                                                             std::size_t bytes) {
    const __m128i mask =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFivePixelsReversed.data()));
    std::size_t done = 0;
    for (; done + 16 <= bytes; done += 15) {
        const __m128i source =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + bytes - done - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), _mm_shuffle_epi8(source, mask));
    }
    CopyPixelsReversed<3>(to + done, from, bytes - done);
}

#endif

void CopyColourPixelsReversed(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
#ifdef TOVEX_LLD_SSSE3
    static const bool vector = __builtin_cpu_supports("ssse3") != 0;
    if (vector) {
        CopyColourPixelsReversedVector(to, from, bytes);
        return;
    }
#endif
    CopyPixelsReversed<3>(to, from, bytes);
}

// The bytes of `from` in reverse order into `to` (the same size), each passed through
// `turn`, eight at a time: a 64-bit word read from the end, its bytes swapped, stored at the
// start. The same on every target, where a byte loop depends on the compiler's vectoriser.
template <typename TurnWord, typename TurnByte>
void CopyBytesReversed(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes,
                       TurnWord turnWord, TurnByte turnByte) {
    std::size_t done = 0;
    for (; done + 8 <= bytes; done += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + bytes - done - 8, 8);
        word = turnWord(__builtin_bswap64(word));
        std::memcpy(to + done, &word, 8);
    }
    for (; done < bytes; ++done)
        to[done] = turnByte(from[bytes - 1 - done]);
}

#ifdef TOVEX_LLD_SSSE3

// The bytes of `from` in reverse order into `to`, sixteen at a time in one byte shuffle; the
// last fewer than sixteen as CopyBytesReversed turns them.
[[gnu::target("ssse3")]] void CopyBytesReversedVector(std::uint8_t* to, const std::uint8_t* from,
                                                      std::size_t bytes) {
    const __m128i mask = _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    std::size_t done = 0;
    for (; done + 16 <= bytes; done += 16) {
        const __m128i source =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + bytes - done - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), _mm_shuffle_epi8(source, mask));
    }
    CopyBytesReversed(
        to + done, from, bytes - done, [](std::uint64_t word) { return word; },
        [](std::uint8_t value) { return value; });
}

#endif

void CopyGreyBytesReversed(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
#ifdef TOVEX_LLD_SSSE3
    static const bool vector = __builtin_cpu_supports("ssse3") != 0;
    if (vector) {
        CopyBytesReversedVector(to, from, bytes);
        return;
    }
#endif
    CopyBytesReversed(
        to, from, bytes, [](std::uint64_t word) { return word; },
        [](std::uint8_t value) { return value; });
}

// Eight bytes as one number, the first the most significant, and back.
std::uint64_t LoadBigEndian(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    return word;
}

void StoreBigEndian(std::uint8_t* bytes, std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, 8);
}

// The bits of every byte of a word in reverse order.
std::uint64_t ReverseBitsOfBytes(std::uint64_t word) {
    word = (word >> 4 & 0x0F0F0F0F0F0F0F0Full) | (word & 0x0F0F0F0F0F0F0F0Full) << 4;
    word = (word >> 2 & 0x3333333333333333ull) | (word & 0x3333333333333333ull) << 2;
    return (word >> 1 & 0x5555555555555555ull) | (word & 0x5555555555555555ull) << 1;
}

}  // namespace

bool MirrorCopyLine(std::span<std::uint8_t> out, std::span<const std::uint8_t> line,
                    unsigned bitsPerPixel) {
    const std::size_t bytes = line.size();
    if (out.size() != bytes)
        return false;
    switch (bitsPerPixel) {
        case 1:
            CopyBytesReversed(out.data(), line.data(), bytes, ReverseBitsOfBytes, ReverseBits);
            return true;
        case 8:
            CopyGreyBytesReversed(out.data(), line.data(), bytes);
            return true;
        case 16:
            if (bytes % 2 != 0)
                return false;
            CopyPixelsReversed<2>(out.data(), line.data(), bytes);
            return true;
        case 24:
            if (bytes % 3 != 0)
                return false;
            CopyColourPixelsReversed(out.data(), line.data(), bytes);
            return true;
        case 48:
            if (bytes % 6 != 0)
                return false;
            CopyPixelsReversed<6>(out.data(), line.data(), bytes);
            return true;
        default:
            return false;
    }
}

bool MirrorBitLine(std::span<std::uint8_t> out, std::span<const std::uint8_t> device,
                   std::uint64_t first, std::uint32_t pixels) {
    const std::size_t outBytes = (std::size_t{pixels} + 7) / 8;
    if (out.size() < outBytes || first + pixels > std::uint64_t{device.size()} * 8)
        return false;
    if (pixels == 0)
        return true;
    // Output byte i holds device bits end - 8 i down to end - 8 i - 7 (end being the last
    // pixel's bit), read as one byte from two neighbours and turned round. Bits before the
    // device line's start read as zero; they only fall past the last pixel.
    const std::int64_t end = static_cast<std::int64_t>(first) + pixels - 1;
    const std::int64_t size = static_cast<std::int64_t>(device.size());
    auto at = [&](std::int64_t index) -> unsigned {
        return index >= 0 && index < size ? device[static_cast<std::size_t>(index)] : 0u;
    };
    for (std::size_t i = 0; i < outBytes; ++i) {
        const std::int64_t low = end - 8 * static_cast<std::int64_t>(i) - 7;
        const std::int64_t byte = low >= 0 ? low / 8 : -((7 - low) / 8);
        const unsigned shift = static_cast<unsigned>(low - 8 * byte);
        const unsigned pair = at(byte) << 8 | at(byte + 1);
        out[i] = ReverseBits(static_cast<std::uint8_t>(pair << shift >> 8));
    }
    ClearBitsPastPixels(out.first(outBytes), pixels);
    return true;
}

bool CopyBitPixels(std::span<std::uint8_t> out, std::span<const std::uint8_t> device,
                   std::uint64_t first, std::uint32_t pixels) {
    const std::size_t outBytes = (std::size_t{pixels} + 7) / 8;
    if (out.size() < outBytes || first + pixels > std::uint64_t{device.size()} * 8)
        return false;
    const std::size_t byte = static_cast<std::size_t>(first / 8);
    const unsigned shift = static_cast<unsigned>(first % 8);
    if (shift == 0) {
        std::copy_n(device.begin() + static_cast<std::ptrdiff_t>(byte), outBytes, out.begin());
    } else {
        // Output byte i is the low bits of device byte i and the high bits of the next one:
        // eight at a time as one big-endian word shifted, while a ninth device byte follows,
        // then byte by byte.
        const std::uint8_t* from = device.data() + byte;
        const std::size_t available = device.size() - byte;
        std::size_t i = 0;
        for (; i + 8 <= outBytes && i + 9 <= available; i += 8) {
            const std::uint64_t word =
                LoadBigEndian(from + i) << shift | std::uint64_t{from[i + 8]} >> (8 - shift);
            StoreBigEndian(out.data() + i, word);
        }
        for (; i < outBytes; ++i) {
            const unsigned high = device[byte + i];
            const unsigned low = byte + i + 1 < device.size() ? device[byte + i + 1] : 0u;
            out[i] = static_cast<std::uint8_t>((high << 8 | low) >> (8 - shift));
        }
    }
    ClearBitsPastPixels(out.first(outBytes), pixels);
    return true;
}

void ClearBitsPastPixels(std::span<std::uint8_t> line, std::uint32_t pixels) {
    if (pixels % 8 == 0 || line.size() != (std::size_t{pixels} + 7) / 8)
        return;
    line.back() &= static_cast<std::uint8_t>(0xFFu << (8 - pixels % 8));
}

bool MirrorLine(std::span<std::uint8_t> line, unsigned bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            std::reverse(line.begin(), line.end());
            for (std::uint8_t& byte : line)
                byte = ReverseBits(byte);
            return true;
        case 8:
            std::reverse(line.begin(), line.end());
            return true;
        case 16:
            if (line.size() % 2 != 0)
                return false;
            ReversePixels<2>(line);
            return true;
        case 24:
            if (line.size() % 3 != 0)
                return false;
            ReversePixels<3>(line);
            return true;
        case 48:
            if (line.size() % 6 != 0)
                return false;
            ReversePixels<6>(line);
            return true;
        default:
            return false;
    }
}

}  // namespace tovex::lld
