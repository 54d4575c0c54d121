// The table of known ISIS tag names.
#include "TagNames.h"

#include <cerrno>
#include <cstdlib>
#include <initializer_list>
#include <span>

#include "IsisLaterTagNames.h"

namespace {

// Every numbered tag the maker's driver offers, by number (the same numbers and names as the
// driver's member list), so that the listing names each and a user may write any of them: these
// rows and the maker's later tag numbers 0x072D-0x07A7 (kIsisLaterTagNames).
// clang-format off
constexpr IsisTagName KnownTags[] = {
    {0x0100, "ImageWidth"},
    {0x0101, "ImageLength"},
    {0x0102, "BitsPerSample"},
    {0x0103, "Compression"},
    {0x0106, "PhotoMetric"},
    {0x010A, "FillOrder"},
    {0x0113, "ScanOrientation"},
    {0x0114, "DataOrientation"},
    {0x0115, "SamplesPerPixel"},
    {0x011A, "XResolution"},
    {0x011B, "YResolution"},
    {0x011C, "PlanarConfiguration"},
    {0x011E, "XPosition"},
    {0x011F, "YPosition"},
    {0x0124, "Group3Options"},
    {0x0128, "Units"},
    {0x0140, "ColorMap"},
    {0x0456, "AutoDeskew"},
    {0x0500, "Dither"},
    {0x0501, "Contrast"},
    {0x0502, "Brightness"},
    {0x0503, "Feeder"},
    {0x0504, "MaxPages"},
    {0x0505, "MaxTime"},
    {0x0507, "Bufsize"},
    {0x0508, "Bell"},
    {0x050A, "ScannerID"},
    {0x050B, "PlatenLength"},
    {0x050C, "KFactor"},
    {0x050D, "ScanAhead"},
    {0x050E, "PageSize"},
    {0x050F, "Gamma"},
    {0x0512, "MoreSettings"},
    {0x0513, "YieldProc"},
    {0x0514, "ScanType"},
    {0x0515, "ScanAheadPages"},
    {0x0558, "GammaRedLength"},
    {0x0559, "GammaGreenLength"},
    {0x055A, "GammaBlueLength"},
    {0x055B, "GammaGrayLength"},
    {0x0568, "GammaRedFront"},
    {0x0569, "GammaGreenFront"},
    {0x056A, "GammaBlueFront"},
    {0x056B, "GammaGrayFront"},
    {0x057B, "TagAutoSize"},
    {0x057C, "ScanAheadMaxPages"},
    {0x0582, "DropOut"},
    {0x05A7, "DetectJobSep"},
    {0x05A8, "JobSepDetected"},
    {0x0600, "Configurations"},
    {0x0601, "Config_1"},
    {0x0602, "DefaultPageSize"},
    {0x0690, "ExtendedDialog"},
    {0x0691, "PreviewCallback"},
    {0x069A, "Window"},
    {0x06A6, "ManualTimeout"},
    {0x06AB, "WindowCountBack"},
    {0x06AC, "WindowCountFront"},
    {0x06AD, "SubWindow"},
    {0x06AF, "SubWindowCount"},
    {0x06FF, "LastPageSide"},
    {0x0700, "TagScanWait"},
    {0x0701, "BlankSkipCompatible"},
    {0x0702, "BlankSkipSliceCompatible"},
    {0x0705, "ReverseScanType"},
    {0x0706, "GammaRedBack"},
    {0x0707, "GammaGreenBack"},
    {0x0708, "GammaBlueBack"},
    {0x0709, "GammaGrayBack"},
    {0x070B, "TagBatchPartition"},
    {0x070C, "PanelType"},
    {0x070D, "PanelMode"},
    {0x070E, "PrescanMode"},
    {0x070F, "TagPreScan"},
    {0x0713, "BorderMode"},
    {0x0718, "OptionUnit"},
    {0x0719, "ScannerProductInfo"},
    {0x071A, "ScannerButton"},
    {0x071B, "MedianFilter"},
    {0x071D, "CropDetect"},
    {0x071F, "ColorEmphasis"},
    {0x0724, "FilterEnhancedColor"},
    {0x0725, "TagScannedPageCount"},
    {0x0726, "TagFeedCount"},
    {0x0727, "TagSpreadSize"},
    // 0x072D-0x07A7: kIsisLaterTagNames
    {0x0848, "LastError"},
    {0x0849, "PageSizeEx"},
    {0x085C, "ManualFeedEx"},
    {0x085D, "DriverIcon16"},
    {0x085E, "DriverIcon32"},
    {0x085F, "FeederAlignment"},
    {0x0865, "JobNumber"},
    {0x0866, "JobTitle"},
    {0x0867, "CurrentJobNumber"},
    {0x0868, "StartButtonColor"},
    {0x0869, "PanelStatusText"},
    {0x0874, "PageSizeLegal"},
    {0x0875, "PageSizeRotated"},
    {0x0876, "DeskewCompatible"},
    {0x087B, "TwainBatchsepDlg"},
    {0x087D, "TwainBrightness"},
    {0x087F, "TwainScanTypeAuto"},
    {0x0880, "TwainYieldProc"},
    {0x0881, "TwainDocumentPlace"},
    {0x103F, "ColorReductMethod"},
    {0x1050, "QorDeskew"},
    {0x1062, "CropMethod"},
    {0x1280, "TransparencyType"},
    {0x1310, "FilterTextEnhancedEx"},
    {0x13B5, "FeederMaxLength"},
    {0x1415, "EdgeEmphasis"},
    {0x1416, "EdgeEmphasisIntensity"},
    {0x1417, "AEAdjustment"},
    {0x1419, "TagNotchErase"},
    {0x141A, "FilterIncreaseThinLine"},
    {0x141D, "FilterAsc"},
    {0x14A4, "FeederPauseType"},
    {0x14C4, "Margin"},
    {0x14C5, "Marginmm"},
    {0x14C6, "DetectDoubleFeedThickness"},
    {0x14C7, "DetectDoubleFeedLength"},
    {0x14D8, "AutoNewFile"},
    {0x14D9, "VerifyCount"},
    {0x14F1, "NopageTimeout"},
    {0x14F3, "TwainScanMode"},
    {0x14FB, "ModeLimit"},
    {0x14FD, "PreviewResolution"},
    {0x14FE, "UseOldAffects"},
    {0x1523, "PreviewMode"},
    {0x1524, "ScanBitsPerPixel"},
    {0x1540, "TagBlankSkip"},
    {0x1541, "BlankSkipSlice"},
    {0x1600, "DisableTimer"},
    {0x1696, "TwainMultistream"},
    {0x1728, "ScannerConnected"},
};
// clang-format on

std::optional<WORD> ParseNumber(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < 1 || value > 0xFFFF) {
        return std::nullopt;
    }
    return static_cast<WORD>(value);
}

// The first known tag that `matches`.
template <typename Matches>
const IsisTagName* FindKnownTag(Matches matches) {
    for (const std::span<const IsisTagName> table :
         {std::span<const IsisTagName>(KnownTags),
          std::span<const IsisTagName>(kIsisLaterTagNames)}) {
        for (const IsisTagName& tag : table) {
            if (matches(tag)) {
                return &tag;
            }
        }
    }
    return nullptr;
}

}  // namespace

std::optional<WORD> TagIdOf(const std::string& nameOrNumber) {
    if (const IsisTagName* tag = FindKnownTag([&nameOrNumber](const IsisTagName& known) {
            return lstrcmpiA(known.name, nameOrNumber.c_str()) == 0;
        })) {
        return tag->number;
    }
    return ParseNumber(nameOrNumber);
}

bool IsAddressTag(WORD id) {
    constexpr WORD YieldProc = 0x0513;
    constexpr WORD PreviewCallback = 0x0691;
    return id == YieldProc || id == PreviewCallback;
}

std::string TagNameOf(WORD id) {
    const IsisTagName* tag =
        FindKnownTag([id](const IsisTagName& known) { return known.number == id; });
    return tag != nullptr ? tag->name : std::string();
}
