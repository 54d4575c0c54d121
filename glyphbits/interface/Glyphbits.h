// The text-to-bitmap library Glyphbits.dll, as its callers see it: the request record, the
// result codes and the four exports, which callers bind by name (or by ordinal 1-4) after
// loading the library.
//
// The library renders a text, optionally after a small picture, into a one-bit image: rows top
// first, the leftmost pixel in the most significant bit, ink 1. It keeps no state between
// calls; every export may be called from any thread.
#pragma once

#include <cstddef>

#include "tovex/export.h"
#include "windows.h"

// The request of GlyphbitsIndirect. Pointer fields are pointer-sized, so the record is larger
// than the 32-bit build's; cbSize names one of its three versions by its size here.
struct GlyphbitsParams {
    DWORD cbSize;
    HINSTANCE hInstance;  // module holding the picture; 0 = this library
    LPCSTR lpszBitmap;    // picture's resource name or MAKEINTRESOURCEA number; 0 = none
    LPBYTE lpBits;        // output: nHeight rows of nBytesPerLine bytes
    LPCSTR lpszText;      // ANSI code page
    LPCSTR lpszFace;
    LONG nCharSet;
    LONG nFontHeight;  // as CreateFontA takes it: positive = cell height in pixels
    LONG nWidth;       // canvas width in pixels
    LONG nHeight;      // canvas height; receives the height the text needs (bUpdateHeight)
    LONG nBytesPerLine;
    LONG nLeft;  // x of the picture, and of the text when there is no picture
    LONG nTop;   // y of the picture and of the first text line
    LONG nRight;
    LONG nReserved;
    LONG nLineSpace;    // extra pixels between two text lines
    LONG nBitmapSpace;  // gap between the picture and the text
    // From the second version on:
    LONG nCharExtra;  // extra pixels after every character
    // Only in the full version:
    DWORD bUpdateHeight;  // only the low byte counts
};

// The three versions (68, 72 and 76 bytes in a 32-bit build). Any other cbSize is refused.
constexpr DWORD GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE =
    offsetof(GlyphbitsParams, nBitmapSpace) + sizeof(LONG);
constexpr DWORD GLYPHBITS_PARAMS_SIZE_TO_CHAREXTRA =
    offsetof(GlyphbitsParams, nCharExtra) + sizeof(LONG);
constexpr DWORD GLYPHBITS_PARAMS_SIZE_FULL = sizeof(GlyphbitsParams);
static_assert(GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE == 92);
static_assert(GLYPHBITS_PARAMS_SIZE_TO_CHAREXTRA == 96);
static_assert(GLYPHBITS_PARAMS_SIZE_FULL == 104);

// Results besides 0 (the whole text fitted) and the Windows error codes
// ERROR_INVALID_PARAMETER (87), ERROR_NOT_ENOUGH_MEMORY (8), ERROR_INVALID_HANDLE (6: a
// drawing object could not be selected) and 1 (a character wider than the line, a failed
// measurement, no pixels read back).
#define GLYPHBITS_TEXT_TRUNCATED 0x100003E8u  // written, but some lines lay below the canvas
#define GLYPHBITS_NO_FONT_FITS 0x100003E9u    // GlyphbitsAuto: truncated at every height

// The pictures of the library itself (hInstance 0), 32 x 32 pixels.
#define GLYPHBITS_PICTURE_HATCHED_SHEET 32510
#define GLYPHBITS_PICTURE_PAGE_ENTERING 32511
#define GLYPHBITS_PICTURE_WARNING 32513

typedef DWORD(WINAPI* GLYPHBITSPROC)(LPBYTE lpBits, LPCSTR lpszText, LPCSTR lpszFace, LONG nCharSet,
                                     LONG nFontHeight, LONG nWidth, LONG nHeight,
                                     LONG nBytesPerLine);
typedef DWORD(WINAPI* GLYPHBITSEXPROC)(HINSTANCE hInstance, LPCSTR lpszBitmap, LPBYTE lpBits,
                                       LPCSTR lpszText, LPCSTR lpszFace, LONG nCharSet,
                                       LONG nFontHeight, LONG nWidth, LONG nHeight,
                                       LONG nBytesPerLine);
typedef DWORD(WINAPI* GLYPHBITSINDIRECTPROC)(GlyphbitsParams* lpParams);
typedef DWORD(WINAPI* GLYPHBITSAUTOPROC)(LPBYTE lpBits, LPCSTR lpszText, LPCSTR lpszFace,
                                         LONG nCharSet, LONG nWidth, LONG nHeight,
                                         LONG nBytesPerLine);

// How a caller that binds the entries by name renders a record: through the record form when it
// is bound, else the extended form, else the plain one with the record's values; `notBound` when
// none of the three is.
inline DWORD GlyphbitsRenderThroughEntries(GLYPHBITSINDIRECTPROC indirect, GLYPHBITSEXPROC extended,
                                           GLYPHBITSPROC plain, GlyphbitsParams& params,
                                           DWORD notBound) {
    if (indirect != nullptr)
        return indirect(&params);
    if (extended != nullptr)
        return extended(params.hInstance, params.lpszBitmap, params.lpBits, params.lpszText,
                        params.lpszFace, params.nCharSet, params.nFontHeight, params.nWidth,
                        params.nHeight, params.nBytesPerLine);
    if (plain != nullptr)
        return plain(params.lpBits, params.lpszText, params.lpszFace, params.nCharSet,
                     params.nFontHeight, params.nWidth, params.nHeight, params.nBytesPerLine);
    return notBound;
}

extern "C" {
// Ordinal 1: GlyphbitsEx without a picture.
TOVEX_EXPORT DWORD WINAPI Glyphbits(LPBYTE lpBits, LPCSTR lpszText, LPCSTR lpszFace, LONG nCharSet,
                                    LONG nFontHeight, LONG nWidth, LONG nHeight,
                                    LONG nBytesPerLine);
// Ordinal 2: GlyphbitsIndirect of a full record holding these values, all else 0.
TOVEX_EXPORT DWORD WINAPI GlyphbitsEx(HINSTANCE hInstance, LPCSTR lpszBitmap, LPBYTE lpBits,
                                      LPCSTR lpszText, LPCSTR lpszFace, LONG nCharSet,
                                      LONG nFontHeight, LONG nWidth, LONG nHeight,
                                      LONG nBytesPerLine);
// Ordinal 3: the renderer.
TOVEX_EXPORT DWORD WINAPI GlyphbitsIndirect(GlyphbitsParams* lpParams);
// Ordinal 4: font heights 16 down to 9 (character extra 2 below 12) until the text fits.
TOVEX_EXPORT DWORD WINAPI GlyphbitsAuto(LPBYTE lpBits, LPCSTR lpszText, LPCSTR lpszFace,
                                        LONG nCharSet, LONG nWidth, LONG nHeight,
                                        LONG nBytesPerLine);
}
