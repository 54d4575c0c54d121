// Byte helpers of the class library: copying, reversing, inverting and combining runs of bytes.
#include "buffers/ByteHelpers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

// Copies, reverses, inverts, combines and shifts runs of bytes, changing the destination buffer
// directly. Null pointers turn a call into a no-op, but lengths are not checked against the real
// buffer sizes. The line-based functions treat the buffer as consecutive lines of equal length,
// and the bit helpers build their mirroring and shifting on the functions here.
size_t SafeCopyMemory(void* destination, const void* source, size_t count) {
    if (destination == nullptr || source == nullptr || count == 0) {
        return 0;
    }
    // memcpy requires that the two ranges do not overlap; SafeMemMove is the one to use when they
    // may.
    std::memcpy(destination, source, count);
    return count;
}

void SafeMemMove(void* destination, const void* source, size_t count) {
    if (destination == nullptr || source == nullptr || count == 0) {
        return;
    }
    std::memmove(destination, source, count);
}

void ReverseBytes(BYTE* buffer, size_t count) {
    if (buffer == nullptr) {
        return;
    }
    std::reverse(buffer, buffer + count);
}

void SwapBytes(BYTE* first, BYTE* second) {
    if (first == nullptr || second == nullptr) {
        return;
    }
    std::swap(*first, *second);
}

// Reverses the order of 3-byte pixels while keeping the byte order inside each: ABC DEF GHI
// becomes GHI DEF ABC. One or two bytes left over at the end are not touched.
void ReversePixels3(BYTE* buffer, size_t count) {
    if (buffer == nullptr) {
        return;
    }
    size_t pixels = count / 3;
    for (size_t left = 0, right = pixels; left + 1 < right; ++left, --right) {
        std::swap_ranges(buffer + left * 3, buffer + left * 3 + 3, buffer + (right - 1) * 3);
    }
}

void ReverseLines(BYTE* buffer, size_t count, size_t lineLength) {
    if (buffer == nullptr || lineLength == 0) {
        return;
    }
    for (size_t line = 0; line < count / lineLength; ++line) {
        ReverseBytes(buffer + line * lineLength, lineLength);
    }
}

// A word is two bytes here, and an odd last byte stays as it is.
void SwapWordBytes(BYTE* buffer, size_t count) {
    if (buffer == nullptr) {
        return;
    }
    for (size_t word = 0; word < count / 2; ++word) {
        std::swap(buffer[word * 2], buffer[word * 2 + 1]);
    }
}

// A word is four bytes here, unlike in SwapWordBytes.
void InvertWords(BYTE* buffer, size_t words) {
    InvertBytes(buffer, words * 4);
}

void InvertBytes(BYTE* buffer, size_t count) {
    if (buffer == nullptr) {
        return;
    }
    // Four bytes at a time, then the rest; memcpy keeps unaligned buffers legal.
    size_t index = 0;
    // With 10 bytes, this loop covers 0 to 7 and the next one 8 and 9.
    for (; index + 4 <= count; index += 4) {
        std::uint32_t word;
        std::memcpy(&word, buffer + index, 4);
        word = ~word;
        std::memcpy(buffer + index, &word, 4);
    }
    for (; index < count; ++index) {
        buffer[index] = static_cast<BYTE>(~buffer[index]);
    }
}

void CopyInvertedWords(BYTE* destination, const BYTE* source, size_t words) {
    CopyInverted(destination, source, words * 4);
}

void CopyInverted(BYTE* destination, const BYTE* source, size_t count) {
    if (destination == nullptr || source == nullptr) {
        return;
    }
    for (size_t index = 0; index < count; ++index) {
        destination[index] = static_cast<BYTE>(~source[index]);
    }
}

namespace {

// Stores combine(destination, source) back into the destination byte by byte. The operators yield
// int, hence the cast.
template <typename Combine>
void CombineBytes(BYTE* destination, const BYTE* source, size_t count, Combine combine) {
    if (destination == nullptr || source == nullptr) {
        return;
    }
    for (size_t index = 0; index < count; ++index) {
        destination[index] = static_cast<BYTE>(combine(destination[index], source[index]));
    }
}

}  // namespace

void AndBytes(BYTE* destination, const BYTE* source, size_t count) {
    CombineBytes(destination, source, count, [](BYTE a, BYTE b) { return a & b; });
}

void OrBytes(BYTE* destination, const BYTE* source, size_t count) {
    CombineBytes(destination, source, count, [](BYTE a, BYTE b) { return a | b; });
}

void XorBytes(BYTE* destination, const BYTE* source, size_t count) {
    CombineBytes(destination, source, count, [](BYTE a, BYTE b) { return a ^ b; });
}

void ClearMaskedBytes(BYTE* destination, const BYTE* maskBits, size_t count) {
    if (destination == nullptr || maskBits == nullptr) {
        return;
    }
    for (size_t index = 0; index < count; ++index) {
        // Mask bits are read from 0x80 downward, one per destination byte: a mask of 0xA0 clears
        // bytes 0 and 2. The mask must hold count / 8 bytes, rounded up.
        if (maskBits[index / 8] & (0x80 >> (index % 8))) {
            destination[index] = 0;
        }
    }
}

void ShiftBytes(BYTE* buffer, LONG n, size_t length) {
    if (buffer == nullptr || length == 0) {
        return;
    }
    // A shift by the whole length or more leaves nothing but zeros.
    size_t distance = std::min(static_cast<size_t>(n < 0 ? -static_cast<LONGLONG>(n) : n), length);
    if (n > 0) {
        // The move must come before the zero fill, which would otherwise overwrite bytes still to
        // be moved. With n = 2, 1 2 3 4 5 becomes 0 0 1 2 3.
        std::memmove(buffer + distance, buffer, length - distance);
        std::memset(buffer, 0, distance);
    } else {
        // n = 0 also comes here, with a distance of 0, and changes nothing.
        std::memmove(buffer, buffer + distance, length - distance);
        std::memset(buffer + length - distance, 0, distance);
    }
}

void ShiftLinesBytes(BYTE* buffer, size_t offset, size_t lineLength, size_t lines) {
    if (buffer == nullptr || offset == 0 || offset >= lineLength) {
        return;
    }
    for (size_t line = 0; line < lines; ++line) {
        BYTE* start = buffer + line * lineLength;
        // Only the move is done, with no zero fill: at offset 1 a line A B C becomes B C C.
        std::memmove(start, start + offset, lineLength - offset);
    }
}
