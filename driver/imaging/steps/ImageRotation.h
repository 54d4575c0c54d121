// The driver's own page rotation: quarter and half turns of one-bit, 8-bit grey and 24-bit
// colour pages (samples together or line by line), and the two one-bit line helpers it is built
// from. The page filter's quarter-turn step and the deskew's orientation step call it.
#pragma once

#include <windows.h>

class CImageInfo;

// Writes `source` turned by `angle` degrees into `destination`, which the caller allocated with
// the turned geometry: for 90 and 270 the destination is at least the source's height wide and
// holds at least the source's width in lines, rounded up to a multiple of 8 for one-bit pages.
// 90 is a clockwise quarter turn (destination (x, y) = source (y, H - 1 - x)), 270 a
// counter-clockwise one, 180 a half turn; the angle is taken modulo 360 first, negative angles
// included. A one-bit 270 turn mirrors the source's lines in place; one-bit quarter turns set the
// destination's height to the source's width. Any other angle, a format the turn does not know
// (other depths, other sample counts) or a destination too small for the result throws
// PIX_ERR_SOFTWARE before anything is written.
void RotateImage(CImageInfo& destination, CImageInfo& source, LONG angle);

// Reverses every one-bit line of `lines` lines of `sync` bytes: the byte order, then each byte's
// bit order.
void MirrorBitLines(LPBYTE buffer, LONG sync, LONG lines);

// Moves every one-bit line of `lines` lines of `sync` bytes left by `bits` bits: the bytes from
// offset bits / 8 to the start (the last bits / 8 bytes keep their values), then bits % 8 bit
// positions with the next byte's high bits shifted in and zeros entering the last byte.
void ShiftBitLinesLeft(LPBYTE buffer, LONG bits, LONG sync, LONG lines);

// The forms of the half turn's one-bit line mirror this processor runs: 0 is the portable one,
// the last the one the turns use (SSE2, then SSSE3 and AVX-512 with its bit-matrix instructions
// where the processor has them).
int OneBitMirrorForms();

// The one-bit line `from` of `width` pixels mirrored into `to` (not overlapping it) in form
// `form`: pixel p of `to` is pixel width - 1 - p of `from`, and the bits up to `toBytes` bytes
// behind the pixels are 0. Nothing is written for a form the processor lacks, a width of 0 or
// less, or `toBytes` short of the line.
void MirrorOneBitLine(int form, const BYTE* from, LONG width, LPBYTE to, LONG toBytes);

// The forms of the one-bit quarter turn this processor runs: 0 is the portable one, the last the
// one RotateImage uses (SSE2, then AVX2 and AVX-512 with its bit-matrix instructions where the
// processor has them).
int OneBitTurnForms();

// RotateImage of a one-bit page by 90 or 270 degrees (modulo 360) in form `form`, which the
// results of every form are alike for. Nothing is done for a form the processor lacks; another
// angle or a page of other bits throws PIX_ERR_SOFTWARE, and the rest is as RotateImage.
void TurnOneBitQuarter(int form, CImageInfo& destination, CImageInfo& source, LONG angle);

class ForwardTagsC;

// The page filter's quarter-turn step: the page itself when there is none or the page is not to
// be turned (state bit 22 clear); otherwise a new page turned clockwise for the front side and
// counter-clockwise for the back (the input is deleted), with the page's resolutions as they were
// and its negative flag. A page of more than one sample throws PIX_ERR_SOFTWARE and stays the
// caller's; after that, every failure deletes the page.
CImageInfo* TurnPageQuarter(CImageInfo* page, const ForwardTagsC& block);
