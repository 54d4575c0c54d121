// The page parameter block's dump and the driver class's scanner-state words.
#include "scanflow/PageParameters.h"

#include <cstdint>

#include "commands/WindowSetup.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/SDK_DRIVERC.h"

namespace {

// LONG is 32 bits wide on Windows, so the cast loses nothing and only makes the argument match %d.
void Field(const char* name, LONG value) {
    DriverLogPrintf("  %s=%d", name, static_cast<int>(value));
}

// Both halves are printed undivided, so a zero denominator shows up in the log as it is instead of
// being divided by.
void Rational(const char* name, const FltRational& value) {
    DriverLogPrintf("  %s=%d/%d", name, static_cast<int>(value.lNumerator),
                    static_cast<int>(value.lDenominator));
}

// A state word or an address: its low 32 bits, as the dump has always shown them.
void Hex(const char* name, std::uintptr_t value) {
    // On a 64-bit build the address 0x0000000123456789 prints as 0x23456789, so two addresses that
    // differ only in their upper halves look the same in the log.
    DriverLogPrintf("  %s=0x%08x", name, static_cast<unsigned>(value & 0xFFFFFFFFu));
}

// Nothing is read through the pointer; a null one simply prints as 0x00000000.
std::uintptr_t Address(const void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

}  // namespace

void DumpPageParameters(const FltParam& b) {
    if (GetWriteLog() == 0)
        return;
    WriteDriverLog("Parameters are");
    Field("ScanPageWidth", b.ScanPageWidth);
    Field("ScanPageLength", b.ScanPageLength);
    Field("BitsPerSample", b.BitsPerSample);
    Field("SamplesPerPixel", b.SamplesPerPixel);
    Field("Photo", b.Photo);
    Field("Planar", b.Planar);
    Field("Comp", b.Comp);
    Field("bProcess", b.bProcess);
    Field("TransferWidthSync", b.TransferWidthSync);
    Field("Width", b.Width);
    Field("Length", b.Length);
    Rational("XRes", b.XRes);
    Rational("YRes", b.YRes);
    Field("Fillorder", b.Fillorder);
    Field("TrueWidth", b.TrueWidth);
    Field("TrueLength", b.TrueLength);
    Field("TrueBitsPerSample", b.TrueBitsPerSample);
    Field("TrueSamplesPerPixel", b.TrueSamplesPerPixel);
    Field("NegaPosi", b.NegaPosi);
    Field("NegaPosiJudge", b.NegaPosiJudge);
    Field("Brightness", b.Brightness);
    Field("Contrast", b.Contrast);
    Hex("ScannerState", b.ScannerState);
    Hex("ScannerState2", b.ScannerState2);
    Field("PresentTransferLine", b.PresentTransferLine);
    Field("XPosition", b.XPosition);
    Field("YPosition", b.YPosition);
    Field("Margin", b.Margin);
    Field("UpperOffsetLine", b.UpperOffsetLine);
    Field("LowerOffsetLine", b.LowerOffsetLine);
    Field("EdgeEmphasis", b.EdgeEmphasis);
    Field("FrontDropOut", b.FrontDropOut);
    Field("BackDropOut", b.BackDropOut);
    Field("ColorEmphasis", b.ColorEmphasis);
    // Only the addresses of the tables are logged, here and for the pointers below, so the dump
    // tells whether a table was set but not what it holds.
    Hex("pbGammaData", Address(b.pbGammaData));
    Hex("pFrontBackShadingData", Address(b.pFrontBackShadingData));
    Field("CondenserLensPosition", b.CondenserLensPosition);
    Field("UsedBitsPerSample", b.UsedBitsPerSample);
    Field("AEFaintAdjustment", b.AEFaintAdjustment);
    Field("BorderMode", b.BorderMode);
    Field("ImageSensorValidWidth", b.ImageSensorValidWidth);
    Field("AbsoluteXPosition", b.AbsoluteXPosition);
    Field("AbsoluteYPosition", b.AbsoluteYPosition);
    Field("CropDetect", b.CropDetect);
    Field("CropMethod", b.CropMethod);
    Field("TransparencyType", b.TransparencyType);
    Field("AddScaleWidth", b.AddScaleWidth);
    Field("AddScaleLength", b.AddScaleLength);
    Field("BoderMaginMM", b.BoderMaginMM);
    Hex("lpDetectBarcodeInfo", Address(b.lpDetectBarcodeInfo));
    Hex("lpOcrArea", Address(b.lpOcrArea));
    Rational("ImageWidthRatio", b.ImageWidthRatio);
    Rational("ImageLengthRatio", b.ImageLengthRatio);
    Field("TextEnhancedMode", b.TextEnhancedMode);
    Field("TextEnhancedBrightness", b.TextEnhancedBrightness);
    Field("Page_Packing_Mode", b.Page_Packing_Mode);
    Hex("lpAddonInfo", Address(b.lpAddonInfo));
    Field("FilterIndex", b.FilterIndex);
}

// Both words are built from zero in locals out of the current tags and flow state, so nothing the
// caller held before is merged in. The kind chooses the rule for automatic size, and the flag
// chooses between text enhancement and error diffusion.
void SDK_DRIVERC::GetScannerState(DWORD* first, DWORD* second, LONG kind, bool flag) {
    namespace State = ScannerState;
    DWORD word = 0;
    DWORD word2 = 0;
    const auto on = [](SDKTagBaseC& tag) { return tag.GetLong(0) != 0; };
    const bool deskew = on(QorDeskew);
    if (deskew)
        word |= State::Deskew | State::DeskewInUse;
    bool autoSize = false;
    // Kind 6 uses the tag rule only with deskew on and TagAutoSizeOption 0; otherwise it asks
    // IsHardwareSizeDetect. With TagAutoSize on, its method 1 and deskew off, kind 5 sets the bit
    // (0x8), while kind 6 leaves it clear because that test answers false.
    if (kind != 6 || (deskew && TagAutoSizeOption.GetLong(0) == 0))
        autoSize = on(TagAutoSize) && TagAutoSizeMedthod.GetLong(0) == 1;
    else
        autoSize = on(TagAutoSize) && IsHardwareSizeDetect(0);
    if (autoSize)
        word |= State::AutoSize;
    const bool preScan = on(TagPreScan);
    // TagReadPage is tested as a bit mask: 4 and 5 keep the window, 3 does not.
    const bool keepWindow = (TagReadPage.GetLong(0) & 0x4) != 0;
    if (preScan)
        word |= State::PreScan;
    if (keepWindow)
        word |= State::KeepWindow;
    if (on(ContrastAuto))
        word |= State::ContrastAuto;
    if (on(BrightnessAuto))
        word |= State::BrightnessAuto;
    if (on(Margin))
        word |= State::Margin;
    if (on(TagNotchErase))
        word |= State::NotchErase;
    if (m_ScanSupport.m_bQor_Front)
        word |= State::Front;
    const bool textEnhanced = on(FilterTextEnhanced);
    // PageScanSetup stores the page's bits per sample. Error diffusion and text enhancement
    // exclude each other: with both wanted on a one-bit page, a false flag gives TextEnhanced
    // alone and a true flag gives ErrorDiffusion alone.
    if (m_Commands.m_lPageBitsPerSample == 1 && WindowValues::IsErrorDiffusion(Dither) &&
        (flag || !textEnhanced))
        word |= State::ErrorDiffusion;
    if (on(Gamma))
        word |= State::Gamma;
    if (on(MedianFilter))
        word |= State::Median;
    if (!flag && textEnhanced)
        word |= State::TextEnhanced;
    if (on(FilterEnhancedColorInternal))
        word |= State::EnhancedColor;
    if (on(TagRotationPage))
        word |= State::RotationPage;
    if (on(TagSpreadSize))
        word |= State::SpreadSize;
    // Any non-zero feature byte sets its bit, whatever its value: index 2 gives 1 << 26, or
    // 0x04000000.
    for (int index = 0; index < 4; ++index) {
        if (m_Caps.m_FeatureBlock[static_cast<size_t>(index)] != 0)
            word |= 1u << (State::FeatureShift + index);
    }
    // The same two answers have other positions in the second word: keepWindow is 0x20 in the
    // first and 0x1 here, preScan 0x10 there and 0x2 here.
    if (keepWindow)
        word2 |= State::KeepWindow2;
    if (preScan)
        word2 |= State::PreScan2;
    if (on(FilterIncreaseThinLine))
        word2 |= State::IncreaseThinLine;
    if (on(TagDeleteHole))
        word2 |= State::DeleteHole;
    if (IsPagePackingOn(0))
        word2 |= State::PagePacking;
    // Either pointer may be null when the caller wants only one of the words.
    if (first != nullptr)
        *first = word;
    if (second != nullptr)
        *second = word2;
}

// The constant answer also steers IndispensablePictureProc, which therefore re-samples for
// automatic size instead of taking its paper-check branch.
bool SDK_DRIVERC::IsHardwareSizeDetect(LONG) {
    return false;
}

bool SDK_DRIVERC::IsPagePackingOn(LONG) {
    return false;
}
