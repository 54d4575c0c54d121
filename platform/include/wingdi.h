// Drawing: memory surfaces, monochrome bitmaps, fonts and text.
//
// There is no screen: every surface is a memory surface with a bitmap selected into it, and a
// surface compatible with the screen draws one bit per pixel. Text is drawn with the machine's
// installed fonts (the Windows folder's Fonts, then the packaged fonts), unantialiased.
#pragma once

#include "windef.h"
#include "winnt.h"
#include "winerror.h"

#ifndef WINGDIAPI
// Defined only if nothing has defined it earlier, so a build can supply its own linkage for the
// drawing functions.
#define WINGDIAPI TOVEX_PLATFORM_API
#endif

// --- Colours. ---
#define RGB(r, g, b)                                                                               \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
// The three getters undo RGB by narrowing casts. RGB(0x12, 0x34, 0x56) is 0x00563412: the low byte
// gives red 0x12, the low word 0x3412 shifted by 8 gives green 0x34, and a shift by 16 gives blue
// 0x56.
#define GetRValue(rgb) (static_cast<BYTE>(rgb))
#define GetGValue(rgb) (static_cast<BYTE>(static_cast<WORD>(rgb) >> 8))
#define GetBValue(rgb) (static_cast<BYTE>((rgb) >> 16))

// --- Raster operations. ---
#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 of a raster operation are its truth table, with the pattern as 0xF0, the source as
// 0xCC and the destination as 0xAA. DSTINVERT holds 0x55, the complement of 0xAA, so it needs
// neither source nor pattern.
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// --- Fonts. ---
#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1

#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0

// Its top byte is set, while RGB leaves that byte zero, so no colour made by RGB can be mistaken
// for this failure value.
#define CLR_INVALID 0xFFFFFFFFu
#define PATCOPY 0x00F00021u
#define PATINVERT 0x005A0049u
// The same truth tables combine source and destination: 0xCC | 0xAA is 0xEE here, 0xCC & 0xAA is
// 0x88 for SRCAND, and 0xCC ^ 0xAA is 0x66 for SRCINVERT.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Mixes of SetROP2.
#define R2_BLACK 1
// Each mix is one more than a four-bit truth table, with the pen as 1100 and the destination as
// 1010. R2_XORPEN is 0110, or 6, plus 1, which is 7; R2_COPYPEN is 1100, or 12, plus 1, which is
// 13. Zero is therefore no mix, which leaves it free as SetROP2's failure answer.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Pens.
#define PS_SOLID 0
#define PS_DASH 1
#define PS_NULL 5

typedef struct tagLOGPEN {
    UINT lopnStyle;
    // A POINT although a pen has one width: x carries the width and y is ignored.
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *LPLOGPEN;

// GetDeviceCaps indexes.
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90

// TEXTMETRIC pitch and family bits.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

typedef struct tagTEXTMETRICA {
    // The cell height is tmAscent plus tmDescent. Internal leading lies inside that height, while
    // external leading is extra space to add between lines.
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    // The low bits are the TMPF_ flags, and TMPF_FIXED_PITCH reads backwards: when it is set, the
    // font has variable pitch.
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;

typedef struct tagLOGFONTA {
    // The sign chooses the measure: positive asks for a cell height, negative for a character
    // height without internal leading, and 0 for a default size. A 10-point font at 96 dots per
    // inch is -MulDiv(10, 96, 72), which is -13.
    LONG lfHeight;
    LONG lfWidth;
    // In tenths of a degree, so 900 turns the line of text a quarter turn anticlockwise.
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The terminator takes one of the 32 places, so a face name has at most 31 characters.
    CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// --- Brushes. ---
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Read according to lbStyle: an HS_ value for BS_HATCHED, ignored for BS_SOLID and BS_NULL.
    ULONG_PTR lbHatch;
} LOGBRUSH, *PLOGBRUSH, *LPLOGBRUSH;

// --- Device-independent bitmaps. ---
#define BI_RGB 0L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Rows of a device-dependent bitmap are padded to 16 bits: 17 pixels at one bit each take 4
    // bytes. Rows of a device-independent bitmap are padded to 32 bits, so 33 such pixels take 8
    // bytes there and 6 here.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

// Blue comes first, the reverse of COLORREF, so copying the raw bytes between the two swaps red
// and blue.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // A positive height means that the bottom row is stored first, a negative one that the top row
    // is. Take the absolute value before using it as a row count.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Stands for a colour table of varying length. A one-bit image needs two entries, so its
    // header and table take 40 + 2 * 4 = 48 bytes, more than sizeof(BITMAPINFO).
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION, *LPDIBSECTION, *PDIBSECTION;

// CreateDIBitmap's flag.
#define CBM_INIT 0x04L

// --- Surfaces and objects. ---
WINGDIAPI HDC WINAPI CreateCompatibleDC(HDC hdc);
WINGDIAPI BOOL WINAPI DeleteDC(HDC hdc);
// Returns the object it replaces. Callers keep that and select it back before they delete their
// own object, since an object must not be deleted while a surface still uses it.
WINGDIAPI HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
WINGDIAPI BOOL WINAPI DeleteObject(HGDIOBJ ho);
WINGDIAPI int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);

// --- Bitmaps. ---
WINGDIAPI HGDIOBJ WINAPI GetStockObject(int i);
WINGDIAPI HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
WINGDIAPI int WINAPI SetROP2(HDC hdc, int rop2);
WINGDIAPI int WINAPI GetROP2(HDC hdc);
WINGDIAPI COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
WINGDIAPI COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
WINGDIAPI int WINAPI SetBkMode(HDC hdc, int mode);
WINGDIAPI BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
WINGDIAPI BOOL WINAPI LineTo(HDC hdc, int x, int y);
WINGDIAPI BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
WINGDIAPI BOOL WINAPI Chord(HDC hdc, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                            int y4);
// The pixel address comes back through ppvBits. With a null hSection that memory belongs to the
// bitmap, so the pointer is dead once the bitmap is deleted.
WINGDIAPI HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage,
                                          VOID** ppvBits, HANDLE hSection, DWORD offset);
// AlphaBlend (msimg32).
#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01
// With AC_SRC_ALPHA the source colours must already be multiplied by their alpha: half-transparent
// pure red is stored as red 128 with alpha 128, not red 255.
typedef struct _BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;
WINGDIAPI BOOL WINAPI AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest,
                                 int hDest, HDC hdcSrc, int xoriginSrc, int yoriginSrc, int wSrc,
                                 int hSrc, BLENDFUNCTION ftn);

// GetClipBox answers.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
WINGDIAPI int WINAPI GetClipBox(HDC hdc, LPRECT lprect);
WINGDIAPI COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
WINGDIAPI COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
WINGDIAPI HBRUSH WINAPI CreateSolidBrush(COLORREF color);
WINGDIAPI HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* plbrush);

WINGDIAPI HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
WINGDIAPI BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop);
WINGDIAPI BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                             DWORD rop);
WINGDIAPI int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                               LPBITMAPINFO lpbmi, UINT usage);
WINGDIAPI HBITMAP WINAPI CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount,
                                      const VOID* lpBits);
WINGDIAPI HBITMAP WINAPI CreateBitmapIndirect(const BITMAP* pbm);
WINGDIAPI LONG WINAPI GetBitmapBits(HBITMAP hbm, LONG cb, LPVOID lpvBits);
// pjBits and pbmi matter only when flInit holds CBM_INIT; otherwise the bitmap's starting pixels
// are undefined.
WINGDIAPI HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* pbmih, DWORD flInit,
                                        const VOID* pjBits, const BITMAPINFO* pbmi, UINT iUsage);
WINGDIAPI int WINAPI SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits,
                               const BITMAPINFO* lpbmi, UINT ColorUse);
WINGDIAPI int WINAPI SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc,
                                       int ySrc, UINT StartScan, UINT cLines, const VOID* lpvBits,
                                       const BITMAPINFO* lpbmi, UINT ColorUse);

// --- Fonts and text. ---
WINGDIAPI HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation,
                                   int cWeight, DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut,
                                   DWORD iCharSet, DWORD iOutPrecision, DWORD iClipPrecision,
                                   DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName);
WINGDIAPI HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf);
WINGDIAPI BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm);
WINGDIAPI int WINAPI GetDeviceCaps(HDC hdc, int index);
WINGDIAPI int WINAPI SetTextCharacterExtra(HDC hdc, int extra);
WINGDIAPI BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);
WINGDIAPI BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);

#ifndef UNICODE
// These macros replace the bare word wherever it appears after this include, so a class method
// named GetObject or TextOut is renamed too, and must be so in every file that uses it.
#define GetObject GetObjectA
#define CreateFont CreateFontA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define TextOut TextOutA
#endif
