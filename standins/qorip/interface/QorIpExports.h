// The entries of the maker's image-processing library, qorip.dll, as its callers bind them by
// name: the records they pass, the function types and the export names. Images travel as the
// class library's ImageInfoRecord (destination first, then source); every processing entry
// also takes its parameter record, whose first word states the record's own size.
//
// Records keep their field order and meaning with pointer-sized address fields, and their
// size word states the size of this build (sizeof). Results: 0 is success for every entry
// except DetectWidth, which answers the address of its result words and null on failure.
// After a failure IpGetLastError tells why; nothing has been written then.
#pragma once

#include "windows.h"

#include "image/ImageInfoRecord.h"

// A handle the library gives out (CreateFullColorDropHandle).
using HQORIP = void*;

// What IpGetLastError answers: 0 after a success, and after a failure one of these.
inline constexpr DWORD kQorIpSuccess = 0;
inline constexpr DWORD kQorIpNoMemory = 8;    // memory ran out
inline constexpr DWORD kQorIpBadRecord = 87;  // a size word, dimension or buffer was wrong

// Binarisation parameters: six 32-bit words.
struct QorIpBinalizeParams {
    LONG lSize;         // sizeof(QorIpBinalizeParams)
    LONG lMode;         // 0: threshold at the slice level; 1: error diffusion
    LONG lSliceLevel;   // a sample at or above it gives 1
    LONG lSliceLevel2;  // second slice level
    LONG lParam;        // the caller's adjustable parameter
    LONG lReserved;     // left to the library
};
inline constexpr LONG kQorIpBinalizeThreshold = 0;
inline constexpr LONG kQorIpBinalizeDiffusion = 1;

// Edge-emphasis parameters, the short form: four 32-bit words.
struct QorIpEdgeParams {
    LONG lSize;       // sizeof(QorIpEdgeParams)
    LONG lLevel;      // strength of the emphasis: 0 none
    LONG lStarted;    // set by the library at a start, cleared at the finish and whole calls
    LONG lColorMode;  // the caller's colour mode (5: pixel-interleaved colour)
};

// Edge-emphasis parameters, the long form: eleven 32-bit words, the first three as in the short
// form, the rest belonging to the library.
struct QorIpEdgeParamsEx {
    LONG lSize;     // sizeof(QorIpEdgeParamsEx)
    LONG lLevel;    // the caller's edge mode, read as the strength
    LONG lStarted;  // the caller's adjustable parameter, set to 0 before a start
    LONG lLibrary[8];
};

// Colour drop-out and emphasis parameters.
struct QorIpFullColorDropParams {
    LONG lSize;            // sizeof(QorIpFullColorDropParams)
    HQORIP hDrop;          // from CreateFullColorDropHandle
    const DWORD* lpColor;  // the colour: red in bits 0-7, green in 8-15, blue in 16-23
    LONG lReserved;        // 0
    LONG lMode;            // 1: drop-out (near pixels become white); 0: emphasis (dark)
    LONG lColorCount;      // colours at lpColor: 1
    LONG lRange;           // a pixel is near when no sample differs by more than this
};
inline constexpr LONG kQorIpColorEmphasis = 0;
inline constexpr LONG kQorIpColorDropOut = 1;

// Width detection: twelve 32-bit words. Words 1-4 receive the content rectangle in pixels of
// the image passed; DetectWidth answers their address.
struct QorIpDetectWidthParams {
    LONG lSize;  // sizeof(QorIpDetectWidthParams)
    LONG lX;
    LONG lY;
    LONG lWidth;
    LONG lHeight;
    LONG lReserved5;
    LONG lReserved6;
    LONG lReserved7;
    LONG lParam8;  // the caller's detection parameters
    LONG lParam9;
    LONG lSide;  // 0 front, 1 back
    LONG lReserved11;
};

// Gamma parameters: the three 256-entry conversion tables (red or grey, green, blue).
struct QorIpGammaParams {
    LONG lSize;  // sizeof(QorIpGammaParams)
    LPBYTE lpRed;
    LPBYTE lpGreen;
    LPBYTE lpBlue;
};

// GetGammaData (table, length, brightness, contrast, gamma, highest) fills `length` entries
// (2 to 65536), entry i for the input level i of length levels: the level, scaled to 0-1,
// raised to the power 100 / gamma (gamma in hundredths, 1-1000; 0 counts as 100), stretched
// about the middle by (128 + contrast) / 128 (contrast -127 to 127), scaled to 255, moved by
// brightness (-255 to 255), held to 0 - highest (1-255; 0 counts as 255), rounded. Bit 16 of
// the gamma value (kQorIpGammaInvert) turns entry e into highest - e.
inline constexpr LONG kQorIpGammaInvert = 0x10000;

namespace qorip {

inline constexpr const char* kLibraryName = "qorip.dll";

using IpGetLastErrorProc = DWORD(WINAPI*)();

using BinalizeRectExProc = LONG(WINAPI*)(ImageInfoRecord* destination, ImageInfoRecord* source,
                                         QorIpBinalizeParams* params);
using CreateBinalizeHandleProc = LONG(WINAPI*)(QorIpBinalizeParams* params);
using ReleaseBinalizeHandleProc = LONG(WINAPI*)(QorIpBinalizeParams* params);

// The edge entries take either form of the edge record (void*: the size word tells which).
using EdgeFuncStartExProc = LONG(WINAPI*)(ImageInfoRecord* destination, ImageInfoRecord* source,
                                          void* params);
using EdgeFuncContExProc = LONG(WINAPI*)(ImageInfoRecord* destination, ImageInfoRecord* source,
                                         void* params);
using EdgeFuncFinishExProc = LONG(WINAPI*)(ImageInfoRecord* destination, ImageInfoRecord* source,
                                           void* params);
using EdgeFuncExProc = LONG(WINAPI*)(ImageInfoRecord* destination, ImageInfoRecord* source,
                                     void* params);
using CreateEdgeFuncHandleProc = LONG(WINAPI*)(void* params);
using ReleaseEdgeFuncHandleProc = LONG(WINAPI*)(void* params);

using FullColorDropFilterImageProc = LONG(WINAPI*)(ImageInfoRecord* destination,
                                                   ImageInfoRecord* source,
                                                   QorIpFullColorDropParams* params);
using SetFullColorDropInfoProc = LONG(WINAPI*)(QorIpFullColorDropParams* params);
using CreateFullColorDropHandleProc = HQORIP(WINAPI*)(const LONG* range);
using ReleaseFullColorDropHandleProc = LONG(WINAPI*)(QorIpFullColorDropParams* params);

using DetectWidthProc = LPLONG(WINAPI*)(ImageInfoRecord* image, QorIpDetectWidthParams* params);

using GetGammaDataProc = LONG(WINAPI*)(LPBYTE table, LONG length, LONG value1, LONG value2,
                                       LONG value3, LONG value4);
using GammaFuncExProc = LONG(WINAPI*)(ImageInfoRecord* destination, ImageInfoRecord* source,
                                      QorIpGammaParams* params);

inline constexpr const char* kIpGetLastError = "IpGetLastError";
inline constexpr const char* kBinalizeRectEx = "BinalizeRectEx";
inline constexpr const char* kCreateBinalizeHandle = "CreateBinalizeHandle";
inline constexpr const char* kReleaseBinalizeHandle = "ReleaseBinalizeHandle";
inline constexpr const char* kEdgeFuncStartEx = "EdgeFuncStartEx";
inline constexpr const char* kEdgeFuncContEx = "EdgeFuncContEx";
inline constexpr const char* kEdgeFuncFinishEx = "EdgeFuncFinishEx";
inline constexpr const char* kEdgeFuncEx = "EdgeFuncEx";
inline constexpr const char* kCreateEdgeFuncHandle = "CreateEdgeFuncHandle";
inline constexpr const char* kReleaseEdgeFuncHandle = "ReleaseEdgeFuncHandle";
inline constexpr const char* kFullColorDropFilterImage = "FullColorDropFilterImage";
inline constexpr const char* kSetFullColorDropInfo = "SetFullColorDropInfo";
inline constexpr const char* kCreateFullColorDropHandle = "CreateFullColorDropHandle";
inline constexpr const char* kReleaseFullColorDropHandle = "ReleaseFullColorDropHandle";
inline constexpr const char* kDetectWidth = "DetectWidth";
inline constexpr const char* kGetGammaData = "GetGammaData";
inline constexpr const char* kGammaFuncEx = "GammaFuncEx";

}  // namespace qorip
