// The Tovex's page parameter block: what a page path that makes its own page record (rather
// than taking the forwarded one) gives the page filter about the page in work.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "commands/WindowSetup.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLogSwitches.h"
#include "model/SDK_VobC.h"
#include "model/WindowCommands.h"
#include "scanflow/PageParameters.h"

namespace {

// Marginmm in pixels at `resolution` (millimetres, truncated).
LONG ParameterMarginPixels(LONG marginMm, LONG resolution) {
    // The product is formed in 64 bits before the division, so a large margin or resolution does
    // not overflow a LONG. Ten over 254 is one over 25.4, the millimetres in an inch: 10 mm at 300
    // dpi gives 30000 / 254 = 118 pixels.
    return static_cast<LONG>(std::int64_t{marginMm} * resolution * 10 / 254);
}

}  // namespace

// With direction recognition on, the angle comes from GetRotationAngle; otherwise the orientation
// setting counts from 1 in quarter turns, so 1 gives 0 degrees and 3 gives 180.
LONG SDK_VobC::PageRotationDegrees() {
    return RecognizeDirection.GetLong(0) != 0 ? GetRotationAngle(true)
                                              : (QorScanOrientation.GetLong(0) - 1) * 90;
}

// Fills the whole block from the settings, the inquiry and the scan area. Samples or bits below 1
// mean "take the setting", and a resolution of 0 leaves XRes and YRes to the resolution settings.
// It also updates the page state in m_ScanFlow, and it can throw a LONG code after the block has
// already been cleared.
void SDK_VobC::FillImageTerritory(FltParam& block, BYTE flagA, LONG resolution, BYTE flagB,
                                  LONG samples, LONG bits) {
    if (samples < 1)
        samples = SamplesPerPixel.GetLong(0);
    if (bits < 1)
        bits = BitsPerSample.GetLong(0);
    // Fields not assigned below rely on this zero. Pointers already in the block are overwritten,
    // not freed.
    std::memset(static_cast<void*>(&block), 0, sizeof block);
    ScannerInquiryInfo inquiry{};
    Inquiry(&inquiry, false);
    // The inquiry record starts zeroed, so a call that fills in no basic resolution ends here too.
    if (inquiry.Basic_X_Resolution == 0 || inquiry.Basic_Y_Resolution == 0) {
        tovex::commands::LogThrowLine("VobScanForwardTags", __LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
        throw PIX_ERR_BAD_BASIC_RESOLUTION;
    }
    // The setting itself may be below 1; samples is the divisor of the transfer width below, so
    // zero must not get past this point.
    if (samples < 1) {
        tovex::commands::LogThrowLine("VobScanForwardTags", __LINE__, PIX_ERR_SOFTWARE);
        throw PIX_ERR_SOFTWARE;
    }
    m_ScanFlow.m_lBitsPerSampleAtPageStart = BitsPerSample.GetLong(0);
    // Must run before the block takes its two state words, which are copied from these members.
    GetScannerState(&m_ScanFlow.m_ScannerStateWord, &m_ScanFlow.m_ScannerStateWord2, 0, flagB != 0);
    m_ScanFlow.m_lTransferWidthSync =
        GetByteSync(resolution, flagA, flagB, samples, bits) / samples;
    block.TransferWidthSync = m_ScanFlow.m_lTransferWidthSync;

    const bool front = m_ScanSupport.m_bQor_Front;
    ScanAreaPixels area{};
    GetScanAreaPixels(&area, resolution, flagA);
    ImageTerritory territory{};
    ImageTerritory margin{};
    {
        ScanAreaPixels copy = area;
        ImageTerritoryPLUS(&territory, copy, !front, flagA != 0, resolution);
    }
    {
        ScanAreaPixels copy = area;
        ImageTerritoryPLUS_Margin(&margin, copy, GetDeskewAreaValue(), !front, resolution, 0,
                                  flagA);
    }

    block.Contrast = Contrast.GetLong(0);
    block.Brightness = Brightness.GetLong(0);
    // Width and Length include the margin; the True, ScanPage and AddScale sizes below come from
    // the territory without it.
    block.Width = margin.ImageWidthPLUS;
    block.Length = margin.ImageLengthPLUS;
    block.NegaPosi = 1;
    block.PresentTransferLine = 1;
    block.SamplesPerPixel = samples;
    block.TrueBitsPerSample = bits;
    block.TrueSamplesPerPixel = samples;
    block.TrueWidth = territory.ImageWidthPLUS;
    block.TrueLength = territory.ImageLengthPLUS;
    if (resolution != 0) {
        block.XRes = {resolution, 1};
        block.YRes = {resolution, 1};
    } else {
        const SDKRatC x = XResolution.GetRational(0);
        const SDKRatC y = YResolution.GetRational(0);
        block.XRes = {x.Numerator(), x.Denominator()};
        block.YRes = {y.Numerator(), y.Denominator()};
    }
    block.ScannerState = m_ScanFlow.m_ScannerStateWord;
    block.ScannerState2 = m_ScanFlow.m_ScannerStateWord2;
    block.Planar = PlanarConfiguration.GetLong(0);
    // One sample of one bit gives Photo 0, one deeper sample gives 1. Several samples give 2 and
    // force Planar to 1, whatever the setting says.
    if (samples == 1) {
        block.Photo = bits == 1 ? 0 : 1;
    } else {
        block.Photo = 2;
        block.Planar = 1;
    }
    block.ScanPageWidth = territory.ImageWidthPLUS;
    block.ScanPageLength = territory.ImageLengthPLUS;
    // The margin territory's origin can be negative; the block carries only its distance from
    // zero.
    block.XPosition = std::abs(margin.ImageXPositionPLUS);
    block.YPosition = std::abs(margin.ImageYPositionPLUS);
    block.AbsoluteXPosition = block.XPosition;
    block.AbsoluteYPosition = block.YPosition;
    block.Margin = ParameterMarginPixels(Marginmm.GetLong(0), XResolution.GetRational(0).ToLong());
    block.EdgeEmphasis = EdgeEmphasisIntensity.GetLong(0);
    block.CropDetect = CropDetect.GetLong(0);
    block.CropMethod = CropMethod.GetLong(0);
    // For three samples these three fields keep the zero from the clearing above.
    if (samples != 3) {
        block.FrontDropOut = DropOutFront.GetLong(0);
        block.BackDropOut = DropOutBack.GetLong(0);
        block.ColorEmphasis = front ? ColorEmphasisFront.GetLong(0) : ColorEmphasisBack.GetLong(0);
    }
    // The driver's own records, not copies: the block never frees them.
    block.pbGammaData =
        front ? &m_ScanSupport.m_GammaColorDataFront : &m_ScanSupport.m_GammaColorDataBack;
    // One shading record serves both sides, unlike the gamma data. Both pointers lead into
    // m_ScanSupport, so the block must not outlive this driver object.
    block.pFrontBackShadingData = &m_ScanSupport.m_ShadingData;
    if (flagB != 0 || FilterTextEnhanced.GetLong(0) == 0) {
        block.BitsPerSample = bits;
        block.UsedBitsPerSample = bits;
    } else {
        // The driver binarises eight-bit grey itself.
        block.BitsPerSample = 8;
        // TrueBitsPerSample keeps the requested depth: for a one-bit page it stays 1 while these
        // fields say 8, and Photo changes from 0 to 1.
        block.UsedBitsPerSample = 8;
        block.Photo = 1;
    }
    block.TransparencyType = TransparencyType.GetLong(0);
    block.BoderMaginMM = BorderMarginMM.GetLong(0);
    block.TextEnhancedMode = FilterTextEnhancedMode.GetLong(0);
    block.AddScaleWidth = territory.ImageWidthPLUS;
    block.AddScaleLength = territory.ImageLengthPLUS;
    block.ImageWidthRatio = {1, 1};
    block.ImageLengthRatio = {1, 1};
    block.TextEnhancedBrightness = WindowValues::TextEnhanceBrightness(
        TextEnhanceBrightness.GetLong(0), FilterTextEnhancedMode.GetLong(0));
    block.TextEnhancedContrast = TextEnhanceContrast.GetLong(0);
    block.Page_Packing_Mode = 1;
    block.ImageRotate = PageRotationDegrees();
    // This has to follow the assignments of the state word and the positions, because it overrides
    // them. Only the block's copy loses the AutoSize bit; m_ScanFlow keeps it.
    if (TagAutoSize.GetLong(0) != 0) {
        // Without deskew an automatic size is the scanner's, not the page filter's; the page
        // starts at its own origin.
        if (QorDeskew.GetLong(0) == 0)
            block.ScannerState &= ~ScannerState::AutoSize;
        block.XPosition = 0;
        block.YPosition = 0;
        block.AbsoluteXPosition = 0;
        block.AbsoluteYPosition = 0;
    }
    // Dumped last, so that the log shows the values after every override.
    if (GetWriteLog() != 0)
        DumpPageParameters(block);
}

// Fills the tags' parameter record in place with both flags 0, so the text-enhancement filter
// setting alone decides whether the page is described as eight-bit.
void SDK_VobC::MakePageParameters(ForwardTagsC& block, LONG resolution, LONG samples, LONG bits) {
    FillImageTerritory(block.m_Param, 0, resolution, 0, samples, bits);
}
