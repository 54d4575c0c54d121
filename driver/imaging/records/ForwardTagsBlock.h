// The forwarded-tags record: how the scan side's per-page tag forwarding sends a page's
// parameters to the filter thread. It travels by address as the value of a tag-long message
// with tag 2169 (IsisTag::DriverPointerTag); its first word says the record's type (1). The
// receiver owns it from then on and releases it as plain memory. Address fields are
// pointer-sized.
#pragma once

#include <windows.h>

#include "IsisTagNumbers.h"
#include "imaging/records/FltParam.h"

// The record types an IsisTag::DriverPointerTag message carries: this record (1) or
// AddonParamC (2).
constexpr LONG ForwardTagsRecordType = 1;
constexpr LONG AddonParamRecordType = 2;

struct ForwardTagsBlock {
    LONG lType = ForwardTagsRecordType;
    LONG lImageWidth = 0;
    LONG lImageLength = 0;
    LONG lBitsPerSample = 0;
    LONG lSamplesPerPixel = 0;
    LONG_PTR lDetectBarcodeInfo = 0;
    LONG_PTR lOcrStrPointer = 0;
    LONG lImaneNegaPosiPolarity = 0;
    DWORD lScannerState = 0;
    DWORD lScannerState2 = 0;
    LONG lBrightness = 0;
    LONG lContrast = 0;
    LONG lTrueImageWidth = 0;
    LONG lTrueImageLength = 0;
    LONG lTrueBitsPerSample = 0;
    LONG lTrueSamplesPerPixel = 0;
    LONG lMargin = 0;
    LONG lFilterEdgeEmphasisIntensity = 0;
    LONG lFilterCropDetect = 0;
    LONG lFilterCropMethod = 0;
    LONG lPhotometricInterpretation = 0;
    LONG lPlanarConfiguration = 0;
    LONG lTransferWidthSync = 0;
    LONG lScanPageWidth = 0;
    LONG lScanPageLength = 0;
    LONG lXPosition = 0;
    LONG lAbsoluteXPosition = 0;
    LONG lYPosition = 0;
    LONG lAbsoluteYPosition = 0;
    LONG lDpiImageSensorValidWidth = 0;
    LONG lUpperOffset = 0;
    LONG lLowerOffset = 0;
    LONG lFrontDropOut = 0;
    LONG lBackDropOut = 0;
    LONG lColorEnhance = 0;
    LONG_PTR lFrontBackShadingPointer = 0;
    LONG_PTR lGammaDataPointer = 0;
    LONG lAEFaintAdjustment = 0;
    LONG lCondenserLensPosition = 0;
    LONG lBorderMode = 0;
    LONG lTransparencyType = 0;
    LONG lUsedBitsPerSample = 0;
    LONG lAddScaleWidth = 0;
    LONG lAddScaleLength = 0;
    FltRational ratImageWidthPercentage;
    FltRational ratImageLengthPercentage;
    LONG lBorderMaginMM = 0;
    LONG lTextEnhancedMode = 0;
    LONG lTextEnhancedBrightness = 0;
    LONG lTextEnhancedContrast = 0;
    LONG lPagePackingMode = 0;
    LONG lCompression = 0;
    LONG lImageRotate = 0;
    LONG lTrueComp = 0;
};

// The type word of a record carried by a 2169 message (its first 32-bit word).
inline LONG PointerRecordType(const void* record) {
    return *static_cast<const LONG*>(record);
}

// Copies the record's fields into the block, field by field (the type is not copied). bProcess,
// XRes, YRes, Fillorder, NegaPosiJudge, PresentTransferLine, lpAddonInfo and FilterIndex keep
// their values.
void CopyForwardTagsBlock(const ForwardTagsBlock& record, FltParam& block);
