// Bit helpers of the class library, on bit strings stored most significant bit first: bit 0 of
// a run is the 0x80 bit of its first byte, as in one-bit image lines. The image operations
// mirror, shift and fill one-bit lines with them.
//
// Every function does nothing (and returns 0) when a pointer is null or a count is 0.
#pragma once

#include <cstddef>

#include "windef.h"

// The single-bit mask of bit i of a byte: 0x80 >> i (i = 0..7).
BYTE SingleBitMask(unsigned bit);
// The mask of the i high bits: 0x00, 0x80, 0xC0, ... 0xFF (i = 0..8).
BYTE HighBitsMask(unsigned bits);
// The mask of the bits from bit i on: 0xFF >> i (i = 0..8).
BYTE LowBitsMask(unsigned bit);
// The byte with its bit order reversed (0x01 <-> 0x80).
BYTE ReversedBits(BYTE value);

// Reverses the bit order of the whole run: bytes reversed, then each byte's bits reversed.
void MirrorBits(BYTE* buffer, size_t count);
// MirrorBits on every whole line of `lineLength` bytes.
void MirrorBitLines(BYTE* buffer, size_t count, size_t lineLength);
// Reverses the order of the lines and the bit order inside every byte; bytes keep their
// place within the line.
void FlipBitImage(BYTE* buffer, size_t count, size_t lineLength);

// Shifts the bit string of `length` bytes by n bits: n > 0 towards later bits (right), n < 0
// towards earlier bits (left); zero bits come in.
void ShiftBits(BYTE* buffer, LONG n, size_t length);
// In every line: the bytes move left by n / 8, then the line shifts left by n % 8 bits.
void ShiftLinesLeft(BYTE* buffer, size_t n, size_t lineLength, size_t lines);

// Set or clear bit x in each of `lines` lines of `lineLength` bytes.
void SetBitColumn(BYTE* buffer, size_t x, size_t lineLength, size_t lines);
void ClearBitColumn(BYTE* buffer, size_t x, size_t lineLength, size_t lines);
// Set or clear `count` bits from `first`.
void SetBitRun(BYTE* line, size_t first, size_t count);
void ClearBitRun(BYTE* line, size_t first, size_t count);
// Bit i of the source (from bit 0, or from `sourceBit`) goes to destination bit
// destinationBit + i.
void CopyBits(BYTE* destination, size_t destinationBit, const BYTE* source, size_t count);
void CopyBitsFrom(BYTE* destination, size_t destinationBit, const BYTE* source, size_t sourceBit,
                  size_t count);
// Sets bits 0 to count - 1 of the destination; the source is not read.
void SetFirstBits(BYTE* destination, const BYTE* source, size_t unused, size_t count);
// The number of set bits among the first n bits.
size_t CountBits(const BYTE* buffer, size_t bits);
