// One driver-log line per field of a forwarded-tags or add-on record. 32-bit fields are written
// "<prefix><field> = %d (0x%08x)"; address fields are written the same way at their full width.
#include "imaging/records/RecordDump.h"

#include <cinttypes>

#include "logs/DriverLog.h"

namespace {

// Prints one value twice, as a signed decimal and as its 32-bit pattern, so -1 comes out as "-1
// (0xffffffff)".
void DumpLine(const char* prefix, const char* field, LONG value) {
    DriverLogPrintf("%s%s = %d (0x%08x)", prefix, field, static_cast<int>(value),
                    static_cast<unsigned>(value));
}

// The value is widened to 64 bits with its sign before printing. Eight hex digits are the minimum,
// so a longer address is not cut. Where LONG_PTR has 32 bits, an address from 0x80000000 up prints
// as a negative number with ffffffff in front of its hex digits.
void DumpAddress(const char* prefix, const char* field, LONG_PTR value) {
    DriverLogPrintf("%s%s = %" PRId64 " (0x%08" PRIx64 ")", prefix, field,
                    static_cast<int64_t>(value), static_cast<uint64_t>(value));
}

// Prints the two terms undivided, so a zero denominator needs no special case and 2/4 can be told
// from 1/2.
void DumpRatio(const char* prefix, const char* field, const FltRational& value) {
    DriverLogPrintf("%s%s = %d/%d", prefix, field, static_cast<int>(value.lNumerator),
                    static_cast<int>(value.lDenominator));
}

}  // namespace

void DumpForwardTags(const ForwardTagsBlock& r) {
    // Tested before the first field, so that a switched-off log costs no formatting of the whole
    // record.
    if (GetWriteLog() == 0) {
        return;
    }
    const char* p = "lpForwardTags->";
// The label is made from the member's own name, so the two cannot drift apart. The macro uses the
// locals p and r of the function around it, and its cast to LONG would cut a 64-bit address, which
// is why address members go through DumpAddress instead.
#define TOVEX_DUMP(field) DumpLine(p, #field, static_cast<LONG>(r.field))
    TOVEX_DUMP(lImageWidth);
    TOVEX_DUMP(lImageLength);
    TOVEX_DUMP(lBitsPerSample);
    TOVEX_DUMP(lSamplesPerPixel);
    DumpAddress(p, "lDetectBarcodeInfo", r.lDetectBarcodeInfo);
    DumpAddress(p, "lOcrStrPointer", r.lOcrStrPointer);
    TOVEX_DUMP(lImaneNegaPosiPolarity);
    TOVEX_DUMP(lScannerState);
    TOVEX_DUMP(lScannerState2);
    TOVEX_DUMP(lBrightness);
    TOVEX_DUMP(lContrast);
    TOVEX_DUMP(lTrueImageWidth);
    TOVEX_DUMP(lTrueImageLength);
    TOVEX_DUMP(lTrueBitsPerSample);
    TOVEX_DUMP(lTrueSamplesPerPixel);
    TOVEX_DUMP(lMargin);
    TOVEX_DUMP(lFilterEdgeEmphasisIntensity);
    TOVEX_DUMP(lFilterCropDetect);
    TOVEX_DUMP(lFilterCropMethod);
    TOVEX_DUMP(lPhotometricInterpretation);
    TOVEX_DUMP(lPlanarConfiguration);
    TOVEX_DUMP(lTransferWidthSync);
    TOVEX_DUMP(lScanPageWidth);
    TOVEX_DUMP(lScanPageLength);
    TOVEX_DUMP(lXPosition);
    TOVEX_DUMP(lAbsoluteXPosition);
    TOVEX_DUMP(lYPosition);
    TOVEX_DUMP(lAbsoluteYPosition);
    TOVEX_DUMP(lDpiImageSensorValidWidth);
    TOVEX_DUMP(lUpperOffset);
    TOVEX_DUMP(lLowerOffset);
    TOVEX_DUMP(lFrontDropOut);
    TOVEX_DUMP(lBackDropOut);
    TOVEX_DUMP(lColorEnhance);
    DumpAddress(p, "lFrontBackShadingPointer", r.lFrontBackShadingPointer);
    DumpAddress(p, "lGammaDataPointer", r.lGammaDataPointer);
    TOVEX_DUMP(lAEFaintAdjustment);
    TOVEX_DUMP(lCondenserLensPosition);
    TOVEX_DUMP(lBorderMode);
    TOVEX_DUMP(lTransparencyType);
    TOVEX_DUMP(lUsedBitsPerSample);
    TOVEX_DUMP(lAddScaleWidth);
    TOVEX_DUMP(lAddScaleLength);
    DumpRatio(p, "ratImageWidthPercentage", r.ratImageWidthPercentage);
    DumpRatio(p, "ratImageLengthPercentage", r.ratImageLengthPercentage);
    TOVEX_DUMP(lBorderMaginMM);
    TOVEX_DUMP(lTextEnhancedMode);
    TOVEX_DUMP(lTextEnhancedBrightness);
    TOVEX_DUMP(lPagePackingMode);
    TOVEX_DUMP(lCompression);
    TOVEX_DUMP(lImageRotate);
    TOVEX_DUMP(lTrueComp);
#undef TOVEX_DUMP
}

void DumpAddonParam(const AddonParamC& r) {
    if (GetWriteLog() == 0) {
        return;
    }
    const char* p = "lpAddonParam->";
// Defined anew after the #undef above, because here r is the add-on record and p carries the other
// prefix.
#define TOVEX_DUMP(field) DumpLine(p, #field, static_cast<LONG>(r.field))
    TOVEX_DUMP(lScannerOffsetX);
    TOVEX_DUMP(lScannerOffsetY);
    TOVEX_DUMP(lPaperOffsetX);
    TOVEX_DUMP(lPaperOffsetY);
    TOVEX_DUMP(lEndorserAddonType);
    TOVEX_DUMP(lDocumentOrientation);
    TOVEX_DUMP(lEndorserOrientation);
    TOVEX_DUMP(lEndorserCharacterOrder);
    TOVEX_DUMP(lFont);
    TOVEX_DUMP(bEndorserSmallFont);
    TOVEX_DUMP(iEndorserFontSize);
    TOVEX_DUMP(iEndorserFontResolution);
    // The text is printed only up to its terminator or the end of its 100 characters.
    DriverLogPrintf("%sstAddString = %.*s", p, static_cast<int>(sizeof r.stAddString),
                    r.stAddString);
    TOVEX_DUMP(dwColor);
    // Logs where the image lies; the image data itself is not read.
    DumpAddress(p, "pImage", reinterpret_cast<LONG_PTR>(r.pImage));
    TOVEX_DUMP(lPaperBitMapOffsetX);
    TOVEX_DUMP(lPaperBitMapOffsetY);
#undef TOVEX_DUMP
}

// Null is ruled out before the type of the record is asked for. The log test is repeated in both
// dump functions because they can also be called directly.
void DumpPointerRecord(const void* address) {
    if (address == nullptr || GetWriteLog() == 0) {
        return;
    }
    switch (PointerRecordType(address)) {
        case ForwardTagsRecordType:
            // The cast rests on the type word alone, so the caller must pass the address of a
            // complete record of the type that word names.
            DumpForwardTags(*static_cast<const ForwardTagsBlock*>(address));
            break;
        case AddonParamRecordType:
            DumpAddonParam(*static_cast<const AddonParamC*>(address));
            break;
        default:
            break;
    }
}
