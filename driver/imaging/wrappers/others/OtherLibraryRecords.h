// The records the driver passes to the table binariser ("Tolmaric_Ex.dll") and the punch-hole
// library ("Vantrel.dll"), shared with every library that exports those entries. Address fields
// are pointer-sized; size words state this build's size.
#pragma once

#include <windows.h>

// Table_Bina_Ex's source, passed by value.
struct TolmaricSource {
    BYTE* pAddr;
    LONG nScanWidth;  // bytes per line
    LONG nHeight;
    LONG nReserved1;
    LONG nReserved2;
    LONG nWidth;
    LONG nHeight2;
};

// Table_Bina_Ex's destination, passed by value.
struct TolmaricDestination {
    BYTE* pAddr;
    LONG nSize;
    LONG nScanWidth;
};

// The image descriptor of the hole-removal exports (the address field pointer-sized).
struct DeleteHoleImageDesc {
    LPBYTE lpBuffer;
    LONG lWidth;
    LONG lHeight;
    LONG lLineSync;    // bytes per line of all planes
    LONG lBufferSize;  // LineSync x height
    LONG lResolution;  // the larger of X and Y resolution
    BYTE bBitsPerPixel;
    BYTE bReserved[3];
    LONG lPlanar;  // 1 for line-planar samples
};

struct DeleteHoleOption1 {
    LONG lSize = sizeof(DeleteHoleOption1);
    LONG lLevel = 128;
    LONG lMode = 0;  // the error-diffusion flag
};

struct DeleteHoleOption2 {
    LONG lSize = sizeof(DeleteHoleOption2);
    LONG lReserved1 = 0;
    LONG lReserved2 = 0;
    LONG lHasAddedPage = 0;
    DeleteHoleImageDesc* lpAddedPage = nullptr;
    LONG lReserved[5] = {};
};

using TableBinaExProc = LONG(WINAPI*)(TolmaricSource source, TolmaricDestination destination,
                                      LONG brightness);
using ImgDeleteHole1Proc = LONG(WINAPI*)(const DeleteHoleImageDesc* image, LPVOID reserved,
                                         const DeleteHoleOption1* options);
using ImgDeleteHole2Proc = LONG(WINAPI*)(const DeleteHoleImageDesc* page, LPVOID reserved,
                                         const DeleteHoleImageDesc* reference,
                                         const DeleteHoleOption2* options);

// The image descriptor of the free-rotation exports ("Pivolt.dll").
struct RotateImageDesc {
    LPBYTE lpBuffer;
    LONG lSync;
    LONG lWidth;
    LONG lXpos;
    LONG lYpos;
    LONG lWidth2;
    LONG lHeight;
};

// Centres in pixels.
using FreeRotateProc = LONG(WINAPI*)(const RotateImageDesc* source,
                                     const RotateImageDesc* destination, POINT sourceCentre,
                                     POINT destinationCentre, double angle);

// The deskew exports ("Skevrin.dll").
using RmSlantProc = LONG(WINAPI*)(const BYTE* source, BYTE* destination, LONG sourceSync,
                                  LONG sourceWidth, LONG sourceHeight, LONG bits, LONG parameter);
using GetSlantProc = double(WINAPI*)();
using RmsGetSizeProc = LONG(WINAPI*)();
using RmsModeSetProc = LONG(WINAPI*)(LONG mode);
using RmsGetInfoProc = LONG(WINAPI*)(LONG* information);

// The page handed to the text-orientation export ("Orvand.dll").
struct OcrDirectionImage {
    LPBYTE lpBuffer;
    LONG lSync;
    LONG lWidth;
    LONG lHeight;
    LONG lResolution;  // X resolution
};

using OcrRecognizeDirectionProc = LONG(WINAPI*)(const OcrDirectionImage* image, LONG* result);

// The adaptive binariser ("lumalib32.dll"): a job per page, its parameter block of 13 words
// (integers and floats), and the image pair of one call.
union LMTRParameterWord {
    LONG integer;
    float real;
};

struct LMTRParameterBlock {
    LMTRParameterWord words[13];
};

struct LMTRImage {
    const BYTE* source;
    BYTE* destination;
    LONG width;
    LONG height;
};

using StartLMTRJOB32Proc = LONG(WINAPI*)();
using SetLMTRParameter32Proc = LONG(WINAPI*)(LONG job, const LMTRParameterBlock* block);
using LMTRBinarize32Proc = LONG(WINAPI*)(LONG job, const LMTRImage* image);
using EndLMTRJOB32Proc = LONG(WINAPI*)(LONG job);
using LMTRVersion32Proc = LONG(WINAPI*)();
