// Small byte, bit and line routines of the page image processing (the inversion of a byte run is
// the class library's InvertBytes). Bits are numbered from the most significant bit of each
// byte (bit 0 is 0x80).
#pragma once

#include <windows.h>

// Writes each of `count` input bytes `step` times in a row (out holds count x step bytes).
void RepeatBytes(BYTE* out, const BYTE* in, DWORD count, DWORD step);
// `base` to the power `exponent` (0 or more) by repeated multiplication.
LONG IntPower(LONG base, LONG exponent);
// Copies `count` bits from the start of `source` into `destination` from bit `firstBit` on.
void CopyBitRun(BYTE* destination, DWORD firstBit, const BYTE* source, DWORD count);
// Sets `count` bits from bit `firstBit` on.
void SetBitRun(BYTE* buffer, DWORD firstBit, DWORD count);
// In each of `lines` lines of `lineBytes` bytes, the even-numbered bytes move to the first half
// and the odd-numbered ones to the second, each in their order. False (data unchanged) when
// the work buffer cannot be had.
bool DeinterleaveLines8(BYTE* buffer, DWORD lineBytes, DWORD lines);
// The same on 16-bit samples, lines of `samplesPerLine` samples.
bool DeinterleaveLines16(WORD* buffer, DWORD samplesPerLine, DWORD lines);
