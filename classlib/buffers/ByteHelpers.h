// Byte helpers of the class library: copying, reversing, inverting and combining runs of bytes.
// The image operations use them on pixel lines and the buffers use them to copy.
//
// Every function does nothing (and returns 0) when a pointer is null or a count is 0, so that a
// caller's bad arguments never reach the memory functions.
#pragma once

#include <cstddef>

#include "windef.h"

// Copies forward; the areas must not overlap. Returns the count.
size_t SafeCopyMemory(void* destination, const void* source, size_t count);
// Copies with overlapping areas allowed.
void SafeMemMove(void* destination, const void* source, size_t count);

// Reverses the byte order of the run in place.
void ReverseBytes(BYTE* buffer, size_t count);
// Exchanges two bytes.
void SwapBytes(BYTE* first, BYTE* second);
// Reverses the order of whole three-byte groups (colour pixels); a partial group at the end
// stays where it is.
void ReversePixels3(BYTE* buffer, size_t count);
// ReverseBytes on every whole line of `lineLength` bytes.
void ReverseLines(BYTE* buffer, size_t count, size_t lineLength);
// Exchanges the two bytes of every 16-bit word (count / 2 words).
void SwapWordBytes(BYTE* buffer, size_t count);

// Inverts every bit of `words` 32-bit words.
void InvertWords(BYTE* buffer, size_t words);
// Inverts count / 4 words, then the remaining bytes.
void InvertBytes(BYTE* buffer, size_t count);
// destination word = inverted source word.
void CopyInvertedWords(BYTE* destination, const BYTE* source, size_t words);
// Copies count bytes inverted.
void CopyInverted(BYTE* destination, const BYTE* source, size_t count);

// destination byte op= source byte.
void AndBytes(BYTE* destination, const BYTE* source, size_t count);
void OrBytes(BYTE* destination, const BYTE* source, size_t count);
void XorBytes(BYTE* destination, const BYTE* source, size_t count);
// Destination byte i becomes 0 when bit i of the mask bit string (most significant bit
// first) is set.
void ClearMaskedBytes(BYTE* destination, const BYTE* maskBits, size_t count);

// n > 0: the first length - n bytes move up by n and the first n bytes become 0.
// n <= 0: the bytes from -n on move to the start and the last -n bytes become 0.
void ShiftBytes(BYTE* buffer, LONG n, size_t length);
// In every line the bytes from `offset` on move to the line start; the tail keeps its bytes.
void ShiftLinesBytes(BYTE* buffer, size_t offset, size_t lineLength, size_t lines);
