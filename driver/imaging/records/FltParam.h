// The page parameter block: every parameter of one page as the filter pipeline sees it, in its
// fixed field order. The scan side fills it (directly, or through a forwarded-tags record), the
// filter thread reads it through the operations of ForwardTagsC. Address fields are
// pointer-sized; "owned" ones are released with the page.
#pragma once

#include <windows.h>

struct GammaColorData;
struct ShadingData;
class AddonParamC;

// A rational value: numerator, then denominator.
struct FltRational {
    LONG lNumerator = 0;
    LONG lDenominator = 0;
};

struct FltParam {
    LONG ScanPageWidth;
    LONG ScanPageLength;
    LONG BitsPerSample;
    LONG SamplesPerPixel;
    LONG Photo;   // 0 white is zero, 1 black is zero, 2 RGB
    LONG Planar;  // 1 samples of a pixel together, otherwise line by line
    LONG Comp;    // 1 none, 6 JPEG
    LONG bProcess;
    LONG TransferWidthSync;  // bytes per line of one sample plane as transferred
    LONG Width;
    LONG Length;
    FltRational XRes;
    FltRational YRes;
    LONG Fillorder;
    LONG TrueWidth;
    LONG TrueLength;
    LONG TrueBitsPerSample;
    LONG TrueSamplesPerPixel;
    LONG NegaPosi;  // 2 = automatic
    LONG NegaPosiJudge;
    LONG Brightness;  // -3 = automatic
    LONG Contrast;
    DWORD ScannerState;
    DWORD ScannerState2;
    LONG PresentTransferLine;
    LONG XPosition;
    LONG YPosition;
    LONG Margin;
    LONG UpperOffsetLine;
    LONG LowerOffsetLine;
    LONG EdgeEmphasis;
    LONG FrontDropOut;
    LONG BackDropOut;
    LONG ColorEmphasis;
    GammaColorData* pbGammaData;         // owned
    ShadingData* pFrontBackShadingData;  // owned
    LONG CondenserLensPosition;
    LONG UsedBitsPerSample;
    LONG AEFaintAdjustment;
    LONG BorderMode;
    LONG ImageSensorValidWidth;
    LONG AbsoluteXPosition;
    LONG AbsoluteYPosition;
    LONG CropDetect;
    LONG CropMethod;
    LONG TransparencyType;
    LONG AddScaleWidth;
    LONG AddScaleLength;
    LONG BoderMaginMM;
    LPVOID lpDetectBarcodeInfo;  // not owned
    LPVOID lpOcrArea;            // owned
    FltRational ImageWidthRatio;
    FltRational ImageLengthRatio;
    LONG TextEnhancedMode;
    LONG TextEnhancedBrightness;
    LONG TextEnhancedContrast;
    LONG Page_Packing_Mode;
    AddonParamC* lpAddonInfo;  // owned
    LONG FilterIndex;          // 0 on the additional filter thread, 1 on any other
    LONG ImageRotate;          // degrees
    LONG TrueComp;             // compression the application receives; 1 = none
};
