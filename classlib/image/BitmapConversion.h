// From device-independent bitmaps (a bitmap file read whole into memory) to CImageInfo, and
// from any image to a one-bit image. New images belong to the caller.
#pragma once

#include "image/CImageInfo.h"

// The grey value of a colour: (77 red + 150 green + 29 blue) / 256.
BYTE RGBToGrey(BYTE red, BYTE green, BYTE blue);

// A new image from the bytes of a bitmap file, optionally reduced to one bit; null when the
// bytes are no uncompressed bitmap of a served depth (1, 4, 8, 16, 24 or 32 bits) or hold no
// whole row.
CImageInfo* CreateImageFromBitmap(const BYTE* bytes, DWORD length, bool oneBit);
// The same from a file.
CImageInfo* LoadBitmapFile(LPCSTR fileName, bool oneBit);

// Fills an allocated image (1 bit, 8-bit grey, or 8-bit colour in pixel order) from bitmap
// rows: `pixelBits` is the first stored row (the bottom line), `header` the 40-byte
// information header and `colourTable` its `colourCount` entries. False for a bit count that
// is not served.
bool ConvertBitmapBits(CImageInfo* image, const BYTE* pixelBits, const BYTE* header,
                       const BYTE* colourTable, DWORD colourCount);

// The image itself when it has one bit per pixel, else a new one-bit image (a pixel is set
// when its grey value is below 128), or null.
CImageInfo* ToBinary(CImageInfo* image);
