// The entries of the maker's image-processing library, qorip.dll, as its callers bind them by
// name: the records they pass, the function types and the export names. Images travel as the
// class library's ImageInfoRecord (destination first, then source); every processing entry
// also takes its parameter record, whose first word states the record's own size.
//
// Records keep their field order and meaning with pointer-sized address fields, and their
// size word states the size of this build (sizeof). Results: 0 is success and -1 failure for
// every entry except DetectWidth and DetectWaku, which answer the address of their result words
// and null on failure; BrightnessToSlicelevel, NegaPosiJudge and Hist2Brightness, which answer
// their value (-1 on failure); DetectOutline, which answers 1 when it finds no sheet. After a
// failure IpGetLastError tells why; nothing has been written then.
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
    LONG lMode;         // 0: threshold at the slice level; 1: error diffusion; 8: text
    LONG lSliceLevel;   // a sample below it gives 1 (ink 1)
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

// GammaFunc16Ex takes 12- or 16-bit samples (two bytes each, least significant first; the
// image's bits say which) through tables of 4096 or 65536 entries (12-bit samples above 4095
// take the last entry) into 8-bit samples of the same width, samples and order.
//
// GetGammaData (table, length, brightness, contrast, gamma, highest) fills `length` entries
// (2 to 65536), entry i for the input level i of length levels: the level, scaled to 0-1,
// raised to the power 100 / gamma (gamma in hundredths, 1-1000; 0 counts as 100), stretched
// about the middle by (128 + contrast) / 128 (contrast -127 to 127), scaled to 255, moved by
// brightness (-255 to 255), held to 0 - highest (1-255; 0 counts as 255), rounded. Bit 16 of
// the gamma value (kQorIpGammaInvert) turns entry e into highest - e.
inline constexpr LONG kQorIpGammaInvert = 0x10000;

// Binarisation mode 8: text on an uneven ground. The ground is estimated area by area and
// brought to one level (background normalisation), then a normalised sample below the slice
// level gives 1 (ink 1, whatever the ground); word 3 is not read in this mode.
inline constexpr LONG kQorIpBinalizeText = 8;

// BrightnessToSlicelevel (brightness): the slice level for a brightness, the brightness itself
// held to 0-255 (monotone: a higher brightness never gives a lower level).

// Median filter parameters: eleven 32-bit words. The filter is the 3 x 3 median of each sample
// plane (edge samples repeated beyond the image), in blocks of lines as the edge entries.
struct QorIpMedianParams {
    LONG lSize;   // sizeof(QorIpMedianParams)
    LONG lMode;   // 0
    LONG lParam;  // the caller's adjustable parameter, set to 0 before a start; not read
    LONG lLibrary[8];
};

// Averaging parameters: four 32-bit words. The filter is the 3 x 3 mean of each sample plane
// (edge samples repeated), whatever the mode, in blocks of lines as the edge entries.
struct QorIpAvgFilterParams {
    LONG lSize;  // sizeof(QorIpAvgFilterParams)
    LONG lMode;  // the caller's mode, kept
    LONG lLibrary[2];
};

// One-bit filter parameters: five 32-bit words. Ink is 1; pixels beyond the image are paper.
struct QorIpBinFilterParams {
    LONG lSize;  // sizeof(QorIpBinFilterParams)
    LONG lMode;  // kQorIpBinFilterDots, kQorIpBinFilterThicken, or both; other bits refused
    LONG lLibrary[3];
};
// A 1 with no 1 among its eight neighbours becomes 0; a 0 whose eight neighbours are all 1
// becomes 1.
inline constexpr LONG kQorIpBinFilterDots = 0x3;
// A line one pixel wide grows to two: a 1 between two 0s across gives its right neighbour a 1,
// a 1 between two 0s up and down gives the pixel below a 1 (after the dots, when both are set).
inline constexpr LONG kQorIpBinFilterThicken = 0x300;

// Clipping parameters: seven 32-bit words. ClipView copies the source's rectangle (words 3-6)
// into the destination at the origin (words 1-2); both must lie wholly inside their images,
// which have the same depth and order (1, 8 or 24 bits).
struct QorIpClipParams {
    LONG lSize;  // sizeof(QorIpClipParams)
    LONG lOriginX;
    LONG lOriginY;
    LONG lX;
    LONG lY;
    LONG lWidth;
    LONG lHeight;
};

// Grey conversion parameters: two 32-bit words. ToGrayRect gives 8-bit grey of the same size
// from colour (either order; ITU-R BT.601 weights, rounded), grey (copied) or one bit (1 dark).
struct QorIpToGrayParams {
    LONG lSize;  // sizeof(QorIpToGrayParams)
    LONG lReserved;
};

// The histogram judgements' record: the caller's counters (counter i for the sample level i of
// lCount levels, 2 to 65536) and the two values of Hist2Brightness. NegaPosiJudge answers 1
// when the page is positive (at least half of its samples in the upper half of the levels),
// 0 when it is negative. Hist2Brightness answers the brightness 1-255 whose slice level
// (255 - brightness, levels scaled to 0-255) lies midway between the ink level (the 5th
// percentile of the samples; of a negative page, the 95th) and the paper level (the 95th;
// 5th), moved by lExposure towards the paper level (faint strokes stay ink).
struct QorIpHistogramParams {
    LONG lSize;  // sizeof(QorIpHistogramParams)
    DWORD* lpCounters;
    LONG lCount;
    LONG lWord3;
    LONG lWord4;
    LONG lPolarity;  // 1 positive, 2 negative
    LONG lExposure;  // -255 to 255
};
inline constexpr LONG kQorIpPositive = 1;
inline constexpr LONG kQorIpNegative = 2;

// Blank-page judgement (IsBlankPageEx2): 21 32-bit words, the words below by number. The
// library counts the ink pixels lying outside a margin band along the four edges, leaving out
// specks (ink areas, joined in eight directions, no wider and no higher than 1/50 inch; at
// least one pixel), and writes the count into word 1.
inline constexpr int kQorIpBlankPageWords = 21;
inline constexpr int kQorIpBlankDots = 1;   // out: the ink pixels counted
inline constexpr int kQorIpBlankLevel = 3;  // grey: samples below it are dark (1-255; 0: 128)
// The margin band: low 16 bits its width in inches times the high 16 bits (the denominator,
// 1000 when 0): 0 no band.
inline constexpr int kQorIpBlankMargin = 5;
// Non-zero: the dark samples (one bit: the 1s) are ink; 0: the light ones (the 0s) are.
inline constexpr int kQorIpBlankInkDark = 6;

// Page outline (DetectOutline, ImageMask, ReleaseOutline): 11 32-bit words. DetectOutline finds
// the sheet against the backing (the largest light area, joined in eight directions) and keeps
// its outline, from line to line its leftmost and rightmost pixel, for the record until
// ReleaseOutline (or the next DetectOutline); it writes the outline's box into words 3-6 and
// answers 0, or 1 when the image holds no light area (no outline kept). ImageMask turns every
// pixel outside the outline white (one bit: 0) in an image of the detected size. Words 1, 2, 8
// and 9 are the caller's detection values, kept and not read.
inline constexpr int kQorIpOutlineWords = 11;
inline constexpr int kQorIpOutlineBox = 3;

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

using BrightnessToSlicelevelProc = LONG(WINAPI*)(LONG brightness);

// The block entries of the median, average and one-bit filters, clipping and grey conversion
// take their record as void* (the size word tells the record), as the edge entries.
using BlockProc = LONG(WINAPI*)(ImageInfoRecord* destination, ImageInfoRecord* source,
                                void* params);
using BlockHandleProc = LONG(WINAPI*)(void* params);

using HistogramProc = LONG(WINAPI*)(QorIpHistogramParams* params);
using BlankPageProc = LONG(WINAPI*)(ImageInfoRecord* image, LONG* params);
using OutlineProc = LONG(WINAPI*)(ImageInfoRecord* image, LONG* params);
using ReleaseOutlineProc = LONG(WINAPI*)(LONG* params);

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
inline constexpr const char* kBrightnessToSlicelevel = "BrightnessToSlicelevel";
inline constexpr const char* kMedianFuncStart = "MedianFuncStart";
inline constexpr const char* kMedianFuncCont = "MedianFuncCont";
inline constexpr const char* kMedianFuncFinish = "MedianFuncFinish";
inline constexpr const char* kMedianFunc = "MedianFunc";
inline constexpr const char* kCreateMedianFuncHandle = "CreateMedianFuncHandle";
inline constexpr const char* kReleaseMedianFuncHandle = "ReleaseMedianFuncHandle";
inline constexpr const char* kAvgFilterStart = "AvgFilterStart";
inline constexpr const char* kAvgFilterCont = "AvgFilterCont";
inline constexpr const char* kAvgFilterEnd = "AvgFilterEnd";
inline constexpr const char* kAvgFilter = "AvgFilter";
inline constexpr const char* kReleaseAvgFilterHandle = "ReleaseAvgFilterHandle";
inline constexpr const char* kBinFilterStart = "BinFilterStart";
inline constexpr const char* kBinFilterCont = "BinFilterCont";
inline constexpr const char* kBinFilterEnd = "BinFilterEnd";
inline constexpr const char* kBinFilter = "BinFilter";
inline constexpr const char* kReleaseBinFilterHandle = "ReleaseBinFilterHandle";
inline constexpr const char* kGammaFunc16Ex = "GammaFunc16Ex";
inline constexpr const char* kClipView = "ClipView";
inline constexpr const char* kToGrayRect = "ToGrayRect";
inline constexpr const char* kNegaPosiJudge = "NegaPosiJudge";
inline constexpr const char* kHist2Brightness = "Hist2Brightness";
inline constexpr const char* kIsBlankPageEx2 = "IsBlankPageEx2";
inline constexpr const char* kDetectWaku = "DetectWaku";
inline constexpr const char* kDetectOutline = "DetectOutline";
inline constexpr const char* kImageMask = "ImageMask";
inline constexpr const char* kReleaseOutline = "ReleaseOutline";

}  // namespace qorip
