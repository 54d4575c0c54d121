// The TWAIN capability each setting stands for, as the TWAIN bridge asks it of the driver (the
// tag's TWAIN information, message 0x315): one row per tag that has one, ordered by capability.
// The low 16 bits are the capability (standard ones below 0x8000, the driver's own from the
// custom base 0x8000), bits 16-23 flags for the bridge; a tag without a row answers 0.
#pragma once

#include <windows.h>

#include <cstddef>
#include <iterator>

#include "IsisTagNumbers.h"

// clang-format off
#define TOVEX_TWAIN_CAPABILITIES(X) \
    X(FeederAlignment,            0x01102D) \
    X(TwainBrightness,            0x801123) \
    X(DeskewCompatible,           0x701151) \
    X(TagAutoSize,                0x008000) \
    X(TagBlankSkip,               0x008001) \
    X(BlankSkipSliceCompatible,   0x008002) \
    X(ManualFeedEx,               0x008003) \
    X(TagScanWait,                0x008004) \
    X(Margin,                     0x008006) \
    X(Marginmm,                   0x008007) \
    X(DropOut,                    0x008008) \
    X(EdgeEmphasisIntensity,      0x008009) \
    X(TagNotchErase,              0x00800C) \
    X(QorDeskew,                  0x00800D) \
    X(ReverseScanType,            0x00800E) \
    X(TagBatchPartition,          0x00800F) \
    X(EdgeEmphasis,               0x008011) \
    X(LastError,                  0x008012) \
    X(JobSepDetected,             0x008013) \
    X(AEAdjustment,               0x008014) \
    X(PanelType,                  0x008015) \
    X(PanelMode,                  0x008016) \
    X(PrescanMode,                0x008017) \
    X(TagPreScan,                 0x008018) \
    X(NopageTimeout,              0x018019) \
    X(BlankSkipSlice,             0x00801A) \
    X(CropDetect,                 0x008025) \
    X(CropMethod,                 0x008026) \
    X(OptionUnit,                 0x018028) \
    X(FilterTextEnhancedEx,       0x008029) \
    X(ScannerButton,              0x01802A) \
    X(MedianFilter,               0x00802B) \
    X(DriverIcon16,               0x01802D) \
    X(DriverIcon32,               0x01802E) \
    X(BorderMode,                 0x008031) \
    X(ColorEmphasis,              0x008032) \
    X(FilterEnhancedColor,        0x008033) \
    X(Window,                     0x008034) \
    X(TagScannedPageCount,        0x008035) \
    X(TagFeedCount,               0x008036) \
    X(TagSpreadSize,              0x008037) \
    X(RecognizeDirection,         0x00803B) \
    X(TagAutoSizeMedthod,         0x00803C) \
    X(DuplexOrientation,          0x00803D) \
    X(DetectDoubleFeedThickness,  0x00803E) \
    X(DetectDoubleFeedLength,     0x00803F) \
    X(DetectDoubleFeedUltrasonic, 0x008040) \
    X(FilterIncreaseThinLine,     0x008041) \
    X(DetectStaple,               0x008042) \
    X(VerifyCount,                0x008043) \
    X(StartButtonColor,           0x008044) \
    X(PanelStatusText,            0x008045) \
    X(JobNumber,                  0x008046) \
    X(JobTitle,                   0x008047) \
    X(CurrentJobNumber,           0x008048) \
    X(WindowCountFront,           0x008049) \
    X(WindowCountBack,            0x00804A) \
    X(TagAutoSizeOption,          0x00804C) \
    X(PageSizeLegal,              0x00804F) \
    X(PageSizeRotated,            0x008050) \
    X(DocumentDetected,           0x018051) \
    X(ScannerPanelCounter,        0x008052) \
    X(ScannerTotalCounter,        0x008053) \
    X(PageSizeEx,                 0x008055) \
    X(AutoDeskew,                 0x008056) \
    X(TextEnhanceBrightness,      0x008057) \
    X(FilterAsc,                  0x008058) \
    X(FilterAscBrightness,        0x008059) \
    X(TwainBatchsepDlg,           0x00805A) \
    X(ScanMixture,                0x00805B) \
    X(EmbossEnhance,              0x00805C) \
    X(FilterTextEnhancedMode,     0x01805D) \
    X(TwainScanTypeAuto,          0x00805E) \
    X(FeederMaxWidth,             0x01805F) \
    X(FeederMaxLength,            0x018060) \
    X(TwainYieldProc,             0x008061) \
    X(TwainDocumentPlace,         0x008062) \
    X(LastPageSide,               0x018063) \
    X(DisableTags,                0x008064) \
    X(TagDeleteHole,              0x008065) \
    X(DropOutRGB,                 0x008066) \
    X(DropOutRange,               0x008067) \
    X(FeederJamless,              0x008068) \
    X(DataOrientation,            0x008069) \
    X(TransferMode,               0x00806A) \
    X(TextEnhanceContrast,        0x00806B) \
    X(LcdWidth,                   0x018071) \
    X(LcdHeight,                  0x018072) \
    X(LcdBitmapId,                0x008073) \
    X(LcdBitmapHandle,            0x008074) \
    X(TagBlankSkipMode,           0x008075) \
    X(BlankSkipSliceNew,          0x008076) \
    X(FeederAutomaticOption,      0x00807B) \
    X(BizChute,                   0x018083)
// clang-format on

struct TwainCapabilityRow {
    // The tag's name as spelled in the list, made by the preprocessor; it is a string literal, so
    // nobody has to free it.
    const char* name;
    // The key that TwainInformationOf searches by. The row is built with braces from constants, so
    // a tag number that does not fit in a WORD fails to compile instead of being cut short.
    WORD number;
    // Capability and flags in one value: 0x01805D of FilterTextEnhancedMode holds the capability
    // 0x805D and the flags 0x01, while 0x801123 of TwainBrightness holds 0x1123 and 0x80.
    LONG information;
};

// Turns one list entry into one row, using the entry's name twice: FilterAsc becomes the text
// "FilterAsc" and the constant IsisTag::FilterAsc, next to 0x008058. A name in the list must
// therefore match its IsisTag constant letter for letter, odd spellings included, or the table
// does not compile. The comma that ends each row is also allowed after the last one.
#define TOVEX_TWAIN_CAPABILITY_ROW(Name, Information) \
    TwainCapabilityRow{#Name, IsisTag::Name, Information},
// The rows follow the capability and not the tag number, so a search by number cannot rely on
// their order. Being inline, the table is one object shared by all source files that include this
// header.
inline constexpr TwainCapabilityRow TwainCapabilities[] = {
    TOVEX_TWAIN_CAPABILITIES(TOVEX_TWAIN_CAPABILITY_ROW)};
#undef TOVEX_TWAIN_CAPABILITY_ROW
// Taken from the array itself, so it follows when a row is added to or removed from the list.
inline constexpr size_t TwainCapabilityCount = std::size(TwainCapabilities);

// The TWAIN information of the tag with this ISIS number; 0 for a number without a row (and for
// 0, the number of a tag reached by name only).
constexpr LONG TwainInformationOf(WORD number) {
    // Zero is turned away before the search because it identifies no single tag; were a listed tag
    // to have the number 0, its row would otherwise answer for every tag reached by name only.
    if (number == 0) {
        return 0;
    }
    // A plain walk from the first row, which also works in a constant expression. Should two rows
    // carry the same number, the one with the lower capability answers, since it stands first.
    for (const TwainCapabilityRow& row : TwainCapabilities) {
        if (row.number == number) {
            // The whole value is returned with its flags still in place, so a caller that wants
            // the capability alone has to mask it: 0x018019 & 0xFFFF gives 0x8019.
            return row.information;
        }
    }
    // No row holds the information 0, so this answer cannot be confused with that of a listed tag.
    return 0;
}
