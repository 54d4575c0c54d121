// The receiving side of the forwarded-tags record: its fields copied into a page's parameter
// block as the block's field table says.
#include "imaging/records/ForwardTagsBlock.h"

#include "object/pageprocessing/CorrectionRecords.h"

// The copy is a plain assignment per field, with no conversion, range check or dependence on
// order. Fields the sender left alone arrive as 0 and overwrite what the block held; a compression
// never set becomes 0, which is neither 1 (none) nor 6 (JPEG). Addresses are copied as they are,
// so record and block point to the same data afterwards, and freeing the record as plain memory
// leaves that data alive for the block.
void CopyForwardTagsBlock(const ForwardTagsBlock& record, FltParam& block) {
    block.ScanPageWidth = record.lScanPageWidth;
    block.ScanPageLength = record.lScanPageLength;
    block.BitsPerSample = record.lBitsPerSample;
    block.SamplesPerPixel = record.lSamplesPerPixel;
    block.Photo = record.lPhotometricInterpretation;
    block.Planar = record.lPlanarConfiguration;
    block.Comp = record.lCompression;
    block.TransferWidthSync = record.lTransferWidthSync;
    block.Width = record.lImageWidth;
    block.Length = record.lImageLength;
    block.TrueWidth = record.lTrueImageWidth;
    block.TrueLength = record.lTrueImageLength;
    block.TrueBitsPerSample = record.lTrueBitsPerSample;
    block.TrueSamplesPerPixel = record.lTrueSamplesPerPixel;
    block.NegaPosi = record.lImaneNegaPosiPolarity;
    // Special codes pass through unchanged: -3 still means automatic to whoever reads the block.
    block.Brightness = record.lBrightness;
    block.Contrast = record.lContrast;
    block.ScannerState = record.lScannerState;
    block.ScannerState2 = record.lScannerState2;
    block.XPosition = record.lXPosition;
    block.YPosition = record.lYPosition;
    block.Margin = record.lMargin;
    block.UpperOffsetLine = record.lUpperOffset;
    block.LowerOffsetLine = record.lLowerOffset;
    block.EdgeEmphasis = record.lFilterEdgeEmphasisIntensity;
    block.FrontDropOut = record.lFrontDropOut;
    block.BackDropOut = record.lBackDropOut;
    block.ColorEmphasis = record.lColorEnhance;
    // From here the block is responsible for the gamma and shading data. An address it held before
    // is overwritten, not freed, so it must not be the last holder of one.
    block.pbGammaData = reinterpret_cast<GammaColorData*>(record.lGammaDataPointer);
    block.pFrontBackShadingData = reinterpret_cast<ShadingData*>(record.lFrontBackShadingPointer);
    block.CondenserLensPosition = record.lCondenserLensPosition;
    block.UsedBitsPerSample = record.lUsedBitsPerSample;
    block.AEFaintAdjustment = record.lAEFaintAdjustment;
    block.BorderMode = record.lBorderMode;
    block.ImageSensorValidWidth = record.lDpiImageSensorValidWidth;
    block.AbsoluteXPosition = record.lAbsoluteXPosition;
    block.AbsoluteYPosition = record.lAbsoluteYPosition;
    block.CropDetect = record.lFilterCropDetect;
    block.CropMethod = record.lFilterCropMethod;
    block.TransparencyType = record.lTransparencyType;
    block.AddScaleWidth = record.lAddScaleWidth;
    block.AddScaleLength = record.lAddScaleLength;
    block.BoderMaginMM = record.lBorderMaginMM;
    // Unlike the OCR area on the next line, the barcode data does not become the block's own and
    // must outlive its use there.
    block.lpDetectBarcodeInfo = reinterpret_cast<LPVOID>(record.lDetectBarcodeInfo);
    block.lpOcrArea = reinterpret_cast<LPVOID>(record.lOcrStrPointer);
    // Numerator and denominator are copied as a pair without dividing, so a zero denominator does
    // no harm here but reaches the reader.
    block.ImageWidthRatio = record.ratImageWidthPercentage;
    block.ImageLengthRatio = record.ratImageLengthPercentage;
    block.TextEnhancedMode = record.lTextEnhancedMode;
    block.TextEnhancedBrightness = record.lTextEnhancedBrightness;
    block.TextEnhancedContrast = record.lTextEnhancedContrast;
    block.Page_Packing_Mode = record.lPagePackingMode;
    block.ImageRotate = record.lImageRotate;
    // This is separate from Comp: a page with Comp 6 and TrueComp 1 is JPEG in the pipeline's
    // input but goes to the application uncompressed.
    block.TrueComp = record.lTrueComp;
}
