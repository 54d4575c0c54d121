// The page record of the filter pipeline: the page's parameter block and the two line counters
// of the filter thread, with the named operations through which every filter step reads the
// block (defaults for unset values, line arithmetic of the incoming data, the tests of the two
// state words). A new record is all zero; it owns nothing itself (the page's buffers are
// released with the page).
#pragma once

#include <windows.h>

#include <cstring>

#include "imaging/records/FltParam.h"

class CImageInfo;
class CFilterParams;
class SDK_DRIVERC;

class ForwardTagsC {
public:
    // All zero, padding included.
    ForwardTagsC() { std::memset(static_cast<void*>(&m_Param), 0, sizeof m_Param); }
    virtual ~ForwardTagsC() = default;
    ForwardTagsC(const ForwardTagsC&) = default;
    ForwardTagsC& operator=(const ForwardTagsC&) = default;

    void ClearExtra() {
        lInputLines = 0;
        lOutputLines = 0;
    }
    LONG GetTrueBitsPerPixel() const {
        return m_Param.TrueBitsPerSample * m_Param.TrueSamplesPerPixel;
    }

    // --- Line arithmetic of the incoming data. ---
    LONG GetInputSync() const { return m_Param.TransferWidthSync; }
    // Bytes of one input line, all planes.
    LONG GetInputLineSync() const {
        return m_Param.TransferWidthSync * m_Param.TrueSamplesPerPixel;
    }
    // Whole input lines in `bytes`; a remainder shows "line packing error" and is dropped. 0 when
    // the line size is not above 0.
    LONG GetInputLineCount(DWORD bytes) const;
    DWORD AlignToInputSync(DWORD bytes) const;

    // --- Values with their defaults. ---
    LONG GetBrightness() const { return m_Param.Brightness > 0 ? m_Param.Brightness : 128; }
    LONG GetContrast() const { return m_Param.Contrast > 0 ? m_Param.Contrast : 4; }
    LONG GetTextEnhancedBrightness() const {
        return m_Param.TextEnhancedBrightness > 0 ? m_Param.TextEnhancedBrightness : 128;
    }
    LONG GetTextEnhancedContrast() const {
        return m_Param.TextEnhancedContrast > 0 ? m_Param.TextEnhancedContrast : 4;
    }
    BYTE* GetGammaGray() const;
    BYTE* GetGammaRed() const;
    BYTE* GetGammaGreen() const;
    BYTE* GetGammaBlue() const;
    LONG GetUpperOffsetLine() const { return m_Param.UpperOffsetLine; }
    LONG GetLowerOffsetLine() const { return m_Param.LowerOffsetLine; }
    LONG GetOffsetLines() const { return m_Param.UpperOffsetLine + m_Param.LowerOffsetLine; }
    // 0 for 0 wanted; else the smaller of `wanted` and the lines not yet passed on (never below
    // 0).
    LONG GetLinesToPass(LONG wanted) const;
    LONG GetReceivedImageLines() const { return lInputLines - m_Param.UpperOffsetLine; }
    // Keeps the received image lines (those below the upper offset) at the start of the image's
    // buffer and sets its height to their count; what the image's SetHeight answers.
    LONG KeepReceivedImageLines(CImageInfo& image) const;

    // --- Tests of the state words (bit n of ScannerState unless said). ---
    bool IsShadingEnabled() const { return !Bit(24); }
    bool IsGammaEnabled() const { return !Bit(25); }
    bool IsEdgeEnabled() const { return !Bit(26); }
    bool IsMirror() const { return Bit(27); }
    bool IsGammaOn() const { return Bit(13); }
    bool IsBit15() const { return Bit(15); }
    void ClearBit15() { m_Param.ScannerState &= ~(1u << 15); }
    // The old bit 16; mode < 0 clears it, > 0 sets it, 0 leaves it.
    bool SetPackingFlag(LONG mode);
    bool IsFront() const { return Bit(11); }
    bool IsBack() const { return !Bit(11); }
    LONG GetDropOut() const { return IsFront() ? m_Param.FrontDropOut : m_Param.BackDropOut; }
    bool IsDropOut1() const { return GetDropOut() == 1; }
    bool IsDropOut2() const { return GetDropOut() == 2; }
    bool IsDropOut3() const { return GetDropOut() == 3; }
    bool IsDropOut() const { return IsDropOut1() || IsDropOut2() || IsDropOut3(); }
    LONG GetColorEmphasis() const { return m_Param.ColorEmphasis; }
    bool IsColorEmphasis1() const { return m_Param.ColorEmphasis == 1; }
    bool IsColorEmphasis2() const { return m_Param.ColorEmphasis == 2; }
    bool IsColorEmphasis3() const { return m_Param.ColorEmphasis == 3; }
    bool IsColorEmphasis() const {
        return IsColorEmphasis1() || IsColorEmphasis2() || IsColorEmphasis3();
    }
    bool IsEnhancedColorShading() const { return Bit(21); }
    bool IsTextEnhanced() const { return Bit(18); }
    LONG GetTextEnhancedMode() const { return m_Param.TextEnhancedMode; }
    bool IsAutoNegaPosi() const { return m_Param.NegaPosi == 2; }
    LONG GetNegaPosi() const { return IsAutoNegaPosi() ? m_Param.NegaPosiJudge : m_Param.NegaPosi; }
    bool IsAutoBrightness() const { return m_Param.Brightness == -3; }
    bool IsAutoExposure() const { return IsAutoNegaPosi() || IsAutoBrightness(); }
    bool IsDeskew() const { return Bit(0); }
    bool IsAutoSize() const { return Bit(3); }
    bool IsDeskewAutoSize() const { return Bit(0) && Bit(3) && Bit(14); }
    bool IsBit14() const { return Bit(14); }
    bool IsBit14Set() const { return Bit(14); }
    bool IsErrorDiffusion() const { return Bit(12); }
    bool IsRotationPage() const { return Bit(22); }
    // Bit 22 exclusive-or a rotation of 90 modulo 180 (a negative angle never matches).
    bool IsSizeExchanged() const { return Bit(22) != (m_Param.ImageRotate % 180 == 90); }
    bool IsNotchErase() const { return Bit(9); }
    bool IsBinaryFilterBit10() const { return Bit(10); }
    bool IsIncreaseThinLine() const { return Bit2(2); }
    bool IsBinaryFilter() const {
        return IsNotchErase() || IsBinaryFilterBit10() || IsIncreaseThinLine();
    }
    bool IsMedian() const { return Bit(17); }
    bool IsCropDetect() const { return m_Param.CropDetect != 0; }
    bool IsTransparency() const { return m_Param.TransparencyType == 1; }
    bool IsBorderMode3() const { return m_Param.BorderMode == 3; }
    bool IsScaling() const;
    bool IsSpreadSize() const { return Bit(23); }
    bool IsBit28() const { return Bit(28); }
    bool IsBit29() const { return Bit(29); }
    bool IsBit30() const { return Bit(30); }
    bool IsDeleteHole() const { return Bit2(4); }
    bool IsDeleteHolePageOnly() const { return Bit2(5); }
    bool IsState2Bit3() const { return Bit2(3); }
    bool IsRotated() const { return m_Param.ImageRotate != 0; }
    bool IsJpeg() const { return m_Param.Comp == 6; }
    bool IsJpegThawing() const { return IsJpeg() && m_Param.TrueComp == 1; }
    bool CanDecodeJpeg() const { return true; }
    bool NeedsJpegPageProcessing() const;
    bool NeedsPageProcessing() const;
    bool IsJpegPassThrough() const {
        return IsJpeg() && !NeedsJpegPageProcessing() && !CanDecodeJpeg();
    }

    // Files the punch-hole removal's page request into `list` when the page (or, when given,
    // the driver's TagDeleteHole setting) asks for it. Always true. Throws what building the
    // punch-hole wrapper throws (-4702 without its library).
    bool AddDeleteHoleFilterParams(CFilterParams* list, SDK_DRIVERC* driver) const;

    FltParam m_Param{};
    LONG lInputLines = 0;
    LONG lOutputLines = 0;
    // The page is filtered whole at its end (its strips collected) rather than block by block:
    // set by the filter thread at the page's first data and by a ScannerState value with bit 1,
    // cleared at the page's end. One per record, so that two drivers never share it.
    bool m_bPageProcess = false;

private:
    bool Bit(int bit) const { return (m_Param.ScannerState >> bit & 1u) != 0; }
    bool Bit2(int bit) const { return (m_Param.ScannerState2 >> bit & 1u) != 0; }
};
