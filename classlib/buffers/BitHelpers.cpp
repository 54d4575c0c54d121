// Bit helpers of the class library, on bit strings stored most significant bit first.
#include "buffers/BitHelpers.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "buffers/ByteHelpers.h"

namespace {

// Mirrors, shifts, fills, copies and counts bits in byte buffers where the 0x80 bit comes first.
// Two 256-entry tables, computed at compile time, turn bit reversal and bit counting into one
// lookup per byte. Runs and single bits are reached through the mask functions, and moves by whole
// bytes are handed to the byte helpers before the remaining 1 to 7 bits are shifted here. Buffer
// sizes are taken on trust from the arguments, so the caller must supply enough bytes.
constexpr std::array<BYTE, 256> MakeReversedBits() {
    std::array<BYTE, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (value & (1u << bit)) {
                // Bit 0 lands on 0x80, bit 1 on 0x40 and so on, so 0x06 becomes 0x60.
                reversed |= 0x80u >> bit;
            }
        }
        table[value] = static_cast<BYTE>(reversed);
    }
    return table;
}

constexpr std::array<BYTE, 256> MakeSetBitCounts() {
    std::array<BYTE, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned count = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            count += (value >> bit) & 1u;
        }
        table[value] = static_cast<BYTE>(count);
    }
    return table;
}

constexpr std::array<BYTE, 256> kReversedBits = MakeReversedBits();
constexpr std::array<BYTE, 256> kSetBitCounts = MakeSetBitCounts();

bool GetBitAt(const BYTE* buffer, size_t bit) {
    return (buffer[bit / 8] & SingleBitMask(bit % 8)) != 0;
}

void PutBitAt(BYTE* buffer, size_t bit, bool on) {
    if (on) {
        buffer[bit / 8] = static_cast<BYTE>(buffer[bit / 8] | SingleBitMask(bit % 8));
    } else {
        buffer[bit / 8] = static_cast<BYTE>(buffer[bit / 8] & ~SingleBitMask(bit % 8));
    }
}

// Shifts the run left (towards bit 0) by fewer than 8 bits.
void ShiftBitsLeftWithinByte(BYTE* buffer, unsigned bits, size_t length) {
    // Goes forward because each byte takes its low bits from the following byte, which must still
    // hold its old value. Shifting 0x12 0x34 by 4 gives 0x23 0x40; the last byte is filled with
    // zero bits.
    for (size_t index = 0; index < length; ++index) {
        unsigned next = index + 1 < length ? buffer[index + 1] : 0;
        buffer[index] = static_cast<BYTE>((buffer[index] << bits) | (next >> (8 - bits)));
    }
}

// Shifts the run right (towards later bits) by fewer than 8 bits.
void ShiftBitsRightWithinByte(BYTE* buffer, unsigned bits, size_t length) {
    // Goes backward so that the preceding byte is still unshifted when its low bits are carried
    // over: 0x12 0x34 by 4 gives 0x01 0x23. The test decrements after comparing, which lets the
    // unsigned index handle byte 0 and an empty run.
    for (size_t index = length; index-- > 0;) {
        unsigned previous = index > 0 ? buffer[index - 1] : 0;
        buffer[index] = static_cast<BYTE>((buffer[index] >> bits) | (previous << (8 - bits)));
    }
}

// Calls apply(byte, mask) for each byte the run touches, with the mask selecting the bits inside
// the run. With first = 6 and count = 12 the last bit is 17, so the masks are 0x03, 0xFF and 0xC0.
template <typename Apply>
void ForEachBitRunByte(BYTE* line, size_t first, size_t count, Apply apply) {
    if (line == nullptr || count == 0) {
        return;
    }
    // Inclusive end; the zero-count check above keeps this subtraction from wrapping.
    size_t last = first + count - 1;
    size_t firstByte = first / 8;
    size_t lastByte = last / 8;
    BYTE firstMask = LowBitsMask(first % 8);
    BYTE lastMask = HighBitsMask(last % 8 + 1);
    // A run within one byte needs both limits at once: first = 2, count = 3 gives 0x3F & 0xF8 =
    // 0x38.
    if (firstByte == lastByte) {
        apply(line[firstByte], static_cast<BYTE>(firstMask & lastMask));
        return;
    }
    apply(line[firstByte], firstMask);
    for (size_t index = firstByte + 1; index < lastByte; ++index) {
        apply(line[index], BYTE{0xFF});
    }
    apply(line[lastByte], lastMask);
}

}  // namespace

BYTE SingleBitMask(unsigned bit) {
    return static_cast<BYTE>(0x80u >> (bit & 7u));
}

BYTE HighBitsMask(unsigned bits) {
    // The ones move down from the upper byte and the cast keeps the low byte: for 3 bits, 0xFF00
    // >> 3 is 0x1FE0, leaving 0xE0.
    return bits >= 8 ? BYTE{0xFF} : static_cast<BYTE>(0xFF00u >> bits);
}

BYTE LowBitsMask(unsigned bit) {
    return bit >= 8 ? BYTE{0} : static_cast<BYTE>(0xFFu >> bit);
}

BYTE ReversedBits(BYTE value) {
    return kReversedBits[value];
}

// For example 0xC0 0x01 is first swapped to 0x01 0xC0, then becomes 0x80 0x03. Padding bits take
// part too, so those at the end of a line come out at its start.
void MirrorBits(BYTE* buffer, size_t count) {
    if (buffer == nullptr) {
        return;
    }
    ReverseBytes(buffer, count);
    for (size_t index = 0; index < count; ++index) {
        buffer[index] = kReversedBits[buffer[index]];
    }
}

void MirrorBitLines(BYTE* buffer, size_t count, size_t lineLength) {
    if (buffer == nullptr || lineLength == 0) {
        return;
    }
    // Integer division leaves an incomplete last line untouched.
    for (size_t line = 0; line < count / lineLength; ++line) {
        MirrorBits(buffer + line * lineLength, lineLength);
    }
}

void FlipBitImage(BYTE* buffer, size_t count, size_t lineLength) {
    if (buffer == nullptr || lineLength == 0) {
        return;
    }
    size_t lines = count / lineLength;
    // bottom is one past the lower line, so zero lines cause no unsigned wrap. With 5 lines, 0 and
    // 4 then 1 and 3 are swapped, and the middle one stays.
    for (size_t top = 0, bottom = lines; top + 1 < bottom; ++top, --bottom) {
        std::swap_ranges(buffer + top * lineLength, buffer + (top + 1) * lineLength,
                         buffer + (bottom - 1) * lineLength);
    }
    for (size_t index = 0; index < lines * lineLength; ++index) {
        buffer[index] = kReversedBits[buffer[index]];
    }
}

void ShiftBits(BYTE* buffer, LONG n, size_t length) {
    if (buffer == nullptr || length == 0 || n == 0) {
        return;
    }
    // Division truncates toward zero, so both parts carry the sign of n: -11 gives -1 byte and -3
    // bits, 11 gives 1 byte and 3 bits.
    LONG wholeBytes = n / 8;
    LONG remainingBits = n % 8;
    if (wholeBytes != 0) {
        ShiftBytes(buffer, wholeBytes, length);
    }
    if (remainingBits > 0) {
        ShiftBitsRightWithinByte(buffer, static_cast<unsigned>(remainingBits), length);
    } else if (remainingBits < 0) {
        ShiftBitsLeftWithinByte(buffer, static_cast<unsigned>(-remainingBits), length);
    }
}

void ShiftLinesLeft(BYTE* buffer, size_t n, size_t lineLength, size_t lines) {
    if (buffer == nullptr || n == 0 || lineLength == 0) {
        return;
    }
    for (size_t line = 0; line < lines; ++line) {
        BYTE* start = buffer + line * lineLength;
        // ShiftLinesBytes ignores offsets of a full line or more, so such lines are zeroed here.
        if (n / 8 >= lineLength) {
            std::memset(start, 0, lineLength);
            continue;
        }
        ShiftLinesBytes(start, n / 8, lineLength, 1);
        if (n % 8 != 0) {
            ShiftBitsLeftWithinByte(start, static_cast<unsigned>(n % 8), lineLength);
        }
    }
}

void SetBitColumn(BYTE* buffer, size_t x, size_t lineLength, size_t lines) {
    // Also rejects a zero line length, and keeps the column from spilling into the next line.
    if (buffer == nullptr || x / 8 >= lineLength) {
        return;
    }
    for (size_t line = 0; line < lines; ++line) {
        PutBitAt(buffer + line * lineLength, x, true);
    }
}

void ClearBitColumn(BYTE* buffer, size_t x, size_t lineLength, size_t lines) {
    if (buffer == nullptr || x / 8 >= lineLength) {
        return;
    }
    for (size_t line = 0; line < lines; ++line) {
        PutBitAt(buffer + line * lineLength, x, false);
    }
}

void SetBitRun(BYTE* line, size_t first, size_t count) {
    ForEachBitRunByte(line, first, count,
                      [](BYTE& target, BYTE mask) { target = static_cast<BYTE>(target | mask); });
}

void ClearBitRun(BYTE* line, size_t first, size_t count) {
    ForEachBitRunByte(line, first, count,
                      [](BYTE& target, BYTE mask) { target = static_cast<BYTE>(target & ~mask); });
}

void CopyBits(BYTE* destination, size_t destinationBit, const BYTE* source, size_t count) {
    CopyBitsFrom(destination, destinationBit, source, 0, count);
}

void CopyBitsFrom(BYTE* destination, size_t destinationBit, const BYTE* source, size_t sourceBit,
                  size_t count) {
    if (destination == nullptr || source == nullptr) {
        return;
    }
    // Copies bit by bit in ascending order, so the two offsets need not share an alignment.
    // Neighbouring destination bits in partly covered bytes are preserved.
    for (size_t index = 0; index < count; ++index) {
        PutBitAt(destination, destinationBit + index, GetBitAt(source, sourceBit + index));
    }
}

void SetFirstBits(BYTE* destination, const BYTE* /*source*/, size_t /*unused*/, size_t count) {
    SetBitRun(destination, 0, count);
}

size_t CountBits(const BYTE* buffer, size_t bits) {
    if (buffer == nullptr || bits == 0) {
        return 0;
    }
    size_t count = 0;
    for (size_t index = 0; index < bits / 8; ++index) {
        count += kSetBitCounts[buffer[index]];
    }
    // The partial byte is read only when bits remain, so a run ending on a byte boundary never
    // reads past it. For 13 bits, byte 1 is masked with 0xF8.
    if (bits % 8 != 0) {
        count += kSetBitCounts[buffer[bits / 8] & HighBitsMask(bits % 8)];
    }
    return count;
}
