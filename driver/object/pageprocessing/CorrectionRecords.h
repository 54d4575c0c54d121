// The per-scan correction data the driver keeps for the page filters: the shading data the
// scanner reports per colour channel and correction mode, and the gamma colour data built from
// the gamma settings of one side. Each record owns its arrays (any of them may be null); the
// open starts both kinds empty.
#pragma once

#include <windows.h>

// The shading arrays in their fixed order, then the entry count of every array and the
// resolution they were read at. Each array is a byte allocation (new BYTE[]) of 2 x entry
// count bytes, seen as 16-bit entries: what the shading reads answer.
struct ShadingData {
    WORD* pbShadingDataColorB = nullptr;
    WORD* pbShadingDataColorR = nullptr;
    WORD* pbShadingDataColorG = nullptr;
    WORD* pbShadingDataDropOutB = nullptr;
    WORD* pbShadingDataDropOutR = nullptr;
    WORD* pbShadingDataDropOutG = nullptr;
    WORD* pbShadingDataGray = nullptr;
    WORD* pbShadingDataBlack = nullptr;
    WORD* pbShadingDataEmphasisR = nullptr;
    WORD* pbShadingDataEmphasisG = nullptr;
    WORD* pbShadingDataEmphasisB = nullptr;
    WORD* pbShadingDataEnhancedBlack = nullptr;
    WORD* pbShadingDataEnhancedGray = nullptr;
    WORD* pbShadingDataEnhancedR = nullptr;
    WORD* pbShadingDataEnhancedG = nullptr;
    WORD* pbShadingDataEnhancedB = nullptr;
    WORD* pbShadingDataEmphasisAndEnhancedR = nullptr;
    WORD* pbShadingDataEmphasisAndEnhancedG = nullptr;
    WORD* pbShadingDataEmphasisAndEnhancedB = nullptr;
    LONG lEntryCount = 0;
    LONG lResolutionNumerator = 0;
    LONG lResolutionDenominator = 0;
};

// The gamma tables of one side, one byte array per kind, and the bytes each array holds (a
// copy is sized by the length settings of its time, which may have changed since the source
// was made, so it never reads past what the source holds).
struct GammaColorData {
    BYTE* pbGammaColorBinary = nullptr;
    BYTE* pbGammaColorGray = nullptr;
    BYTE* pbGammaColorRed = nullptr;
    BYTE* pbGammaColorGreen = nullptr;
    BYTE* pbGammaColorBlue = nullptr;
    LONG lBinaryLength = 0;
    LONG lGrayLength = 0;
    LONG lRedLength = 0;
    LONG lGreenLength = 0;
    LONG lBlueLength = 0;
};

// The scan-option flags: which variant of a common step the model wants.
constexpr size_t ScanOptionCount = 31;
