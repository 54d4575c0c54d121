// The ISIS tag numbers, one table for the whole driver set: the framework, the drivers, the test
// driver, the host program and the panel library stand-in name a tag by its constant here
// (IsisTag::ImageWidth), spelt as the kit and the maker's driver spell the setting, and the host
// program's and the panel library's name tables are built from the same lists. A number is
// written once, here; the style check refuses a local constant for a tag number elsewhere.
#pragma once

#include <windows.h>

#include <cstddef>
#include <iterator>

// Every numbered tag the maker's driver offers but its later numbers, with the name a user may
// write for it (the same numbers and names as the driver's member list).
// clang-format off
#define TOVEX_ISIS_DRIVER_TAGS(X) \
    X(0x0100, ImageWidth) \
    X(0x0101, ImageLength) \
    X(0x0102, BitsPerSample) \
    X(0x0103, Compression) \
    X(0x0106, PhotoMetric) \
    X(0x010A, FillOrder) \
    X(0x0113, ScanOrientation) \
    X(0x0114, DataOrientation) \
    X(0x0115, SamplesPerPixel) \
    X(0x011A, XResolution) \
    X(0x011B, YResolution) \
    X(0x011C, PlanarConfiguration) \
    X(0x011E, XPosition) \
    X(0x011F, YPosition) \
    X(0x0124, Group3Options) \
    X(0x0128, Units) \
    X(0x0140, ColorMap) \
    X(0x0456, AutoDeskew) \
    X(0x0500, Dither) \
    X(0x0501, Contrast) \
    X(0x0502, Brightness) \
    X(0x0503, Feeder) \
    X(0x0504, MaxPages) \
    X(0x0505, MaxTime) \
    X(0x0507, Bufsize) \
    X(0x0508, Bell) \
    X(0x050A, ScannerID) \
    X(0x050B, PlatenLength) \
    X(0x050C, KFactor) \
    X(0x050D, ScanAhead) \
    X(0x050E, PageSize) \
    X(0x050F, Gamma) \
    X(0x0512, MoreSettings) \
    X(0x0513, YieldProc) \
    X(0x0514, ScanType) \
    X(0x0515, ScanAheadPages) \
    X(0x0558, GammaRedLength) \
    X(0x0559, GammaGreenLength) \
    X(0x055A, GammaBlueLength) \
    X(0x055B, GammaGrayLength) \
    X(0x0568, GammaRedFront) \
    X(0x0569, GammaGreenFront) \
    X(0x056A, GammaBlueFront) \
    X(0x056B, GammaGrayFront) \
    X(0x057B, TagAutoSize) \
    X(0x057C, ScanAheadMaxPages) \
    X(0x0582, DropOut) \
    X(0x05A7, DetectJobSep) \
    X(0x05A8, JobSepDetected) \
    X(0x0600, Configurations) \
    X(0x0601, Config_1) \
    X(0x0602, DefaultPageSize) \
    X(0x0690, ExtendedDialog) \
    X(0x0691, PreviewCallback) \
    X(0x069A, Window) \
    X(0x06A6, ManualTimeout) \
    X(0x06AB, WindowCountBack) \
    X(0x06AC, WindowCountFront) \
    X(0x06AD, SubWindow) \
    X(0x06AF, SubWindowCount) \
    X(0x06FF, LastPageSide) \
    X(0x0700, TagScanWait) \
    X(0x0701, BlankSkipCompatible) \
    X(0x0702, BlankSkipSliceCompatible) \
    X(0x0705, ReverseScanType) \
    X(0x0706, GammaRedBack) \
    X(0x0707, GammaGreenBack) \
    X(0x0708, GammaBlueBack) \
    X(0x0709, GammaGrayBack) \
    X(0x070B, TagBatchPartition) \
    X(0x070C, PanelType) \
    X(0x070D, PanelMode) \
    X(0x070E, PrescanMode) \
    X(0x070F, TagPreScan) \
    X(0x0713, BorderMode) \
    X(0x0718, OptionUnit) \
    X(0x0719, ScannerProductInfo) \
    X(0x071A, ScannerButton) \
    X(0x071B, MedianFilter) \
    X(0x071D, CropDetect) \
    X(0x071F, ColorEmphasis) \
    X(0x0724, FilterEnhancedColor) \
    X(0x0725, TagScannedPageCount) \
    X(0x0726, TagFeedCount) \
    X(0x0727, TagSpreadSize) \
    X(0x0848, LastError) \
    X(0x0849, PageSizeEx) \
    X(0x085C, ManualFeedEx) \
    X(0x085D, DriverIcon16) \
    X(0x085E, DriverIcon32) \
    X(0x085F, FeederAlignment) \
    X(0x0865, JobNumber) \
    X(0x0866, JobTitle) \
    X(0x0867, CurrentJobNumber) \
    X(0x0868, StartButtonColor) \
    X(0x0869, PanelStatusText) \
    X(0x0874, PageSizeLegal) \
    X(0x0875, PageSizeRotated) \
    X(0x0876, DeskewCompatible) \
    X(0x087B, TwainBatchsepDlg) \
    X(0x087D, TwainBrightness) \
    X(0x087F, TwainScanTypeAuto) \
    X(0x0880, TwainYieldProc) \
    X(0x0881, TwainDocumentPlace) \
    X(0x103F, ColorReductMethod) \
    X(0x1050, QorDeskew) \
    X(0x1062, CropMethod) \
    X(0x1280, TransparencyType) \
    X(0x1310, FilterTextEnhancedEx) \
    X(0x13B5, FeederMaxLength) \
    X(0x1415, EdgeEmphasis) \
    X(0x1416, EdgeEmphasisIntensity) \
    X(0x1417, AEAdjustment) \
    X(0x1419, TagNotchErase) \
    X(0x141A, FilterIncreaseThinLine) \
    X(0x141D, FilterAsc) \
    X(0x14A4, FeederPauseType) \
    X(0x14C4, Margin) \
    X(0x14C5, Marginmm) \
    X(0x14C6, DetectDoubleFeedThickness) \
    X(0x14C7, DetectDoubleFeedLength) \
    X(0x14D8, AutoNewFile) \
    X(0x14D9, VerifyCount) \
    X(0x14F1, NopageTimeout) \
    X(0x14F3, TwainScanMode) \
    X(0x14FB, ModeLimit) \
    X(0x14FD, PreviewResolution) \
    X(0x14FE, UseOldAffects) \
    X(0x1523, PreviewMode) \
    X(0x1524, ScanBitsPerPixel) \
    X(0x1540, TagBlankSkip) \
    X(0x1541, BlankSkipSlice) \
    X(0x1600, DisableTimer) \
    X(0x1696, TwainMultistream) \
    X(0x1728, ScannerConnected)

// The maker's later tag numbers (0x072D-0x07A7), spelt as the driver's setting names; the
// panel library names these for its callers.
#define TOVEX_ISIS_LATER_TAGS(X) \
    X(0x072D, DocumentDetected) \
    X(0x072F, TagAutoSizeMedthod) \
    X(0x0730, RecognizeDirection) \
    X(0x0731, RecognizedAngle) \
    X(0x0732, TagAutoSizeOption) \
    X(0x0733, DuplexOrientation) \
    X(0x0734, DetectDoubleFeedUltrasonic) \
    X(0x0735, DetectStaple) \
    X(0x0736, ScannerPanelCounter) \
    X(0x0737, ScannerTotalCounter) \
    X(0x0738, FilterTextEnhancedMode) \
    X(0x073A, TextEnhanceBrightness) \
    X(0x073B, FilterAscBrightness) \
    X(0x0758, ModeEx) \
    X(0x0759, FeederJamless) \
    X(0x075A, TransferMode) \
    X(0x075B, CustomDialog) \
    X(0x075D, ScanMixture) \
    X(0x075E, EmbossEnhance) \
    X(0x075F, FeederMaxWidth) \
    X(0x0761, WindowIndexedTags) \
    X(0x0762, DisableTags) \
    X(0x0763, TagDeleteHole) \
    X(0x0764, DropOutRGB) \
    X(0x0765, DropOutRange) \
    X(0x076E, TextEnhanceContrast) \
    X(0x0777, LcdWidth) \
    X(0x0778, LcdHeight) \
    X(0x0779, LcdBitmapId) \
    X(0x077A, LcdBitmapHandle) \
    X(0x077C, TagBlankSkipMode) \
    X(0x077D, BlankSkipSliceNew) \
    X(0x0785, FeederAutomaticOption) \
    X(0x07A7, BizChute)

// Numbers the framework and the drivers read or send that no user names: the framework's
// counter, job-separation and add-on tags and its private fix-up and filter tags.
#define TOVEX_ISIS_OTHER_TAGS(X) \
    X(0x0112, Orientation) /* the orientation of a page's data */ \
    X(0x0584, PageCounter) /* the page counter the counter tags read */ \
    X(0x069C, FunctionList) /* the add-on manager's function list */ \
    X(0x06E3, PageCounterValue) /* the page counter's value as the application last set it */ \
    X(0x06EA, Counter1) /* the first of the three counters the counter tags read */ \
    X(0x06EB, Counter2) \
    X(0x06EC, Counter3) \
    X(0x0766, ReadBack) /* asks the filters to read back */ \
    X(0x086D, MsgPointer) /* the maker's message pointer (TAG_ZQ_DRIVER_MSGPTR) */ \
    X(0x1060, JobSepAction) /* what job separation does at a separator */ \
    X(0x133A, AddOnPageTag) /* a page tag the add-ons read from the page container */ \
    X(0x1520, BitonalAddOnParameters) /* the bitonal add-on's parameter text */ \
    X(0x1521, BitonalAddOn) /* the bitonal add-on on or off */ \
    X(0x1691, CounterMode) /* how the counter tags count */ \
    X(0x1725, BlankPageDeleted) /* a blank page was deleted */ \
    X(0x7837, DeferErrorHold) /* the fix-up chain: hold the errors of a page */ \
    X(0x783B, EightToFour) /* the fix-up chain: 8-bit data to 4 bits */ \
    X(0x783D, DeferErrorDiscard) /* the fix-up chain: discard the held errors */ \
    X(0x783E, RawDump) /* the fix-up chain: dump the raw data */ \
    X(0x783F, Mirror) /* the fix-up chain: mirror the lines */ \
    X(0x7840, MirrorNewWidth) /* the fix-up chain: the mirrored width */ \
    X(0x7841, EmptySeparator) /* an empty page as a separator */ \
    X(0x7842, TiffDump) /* the fix-up chain: dump the data as TIFF */ \
    X(0x7843, JpegFixUp) /* the fix-up chain: the JPEG header fix-up */ \
    X(0x7844, ForceUncompressed) /* pages go to the application uncompressed */ \
    X(0xA05F, LineAlignment) /* the fix-up chain: the line alignment of packed data */
// clang-format on

namespace IsisTag {
#define TOVEX_ISIS_TAG_CONSTANT(number, name) inline constexpr WORD name = number;
TOVEX_ISIS_DRIVER_TAGS(TOVEX_ISIS_TAG_CONSTANT)
TOVEX_ISIS_LATER_TAGS(TOVEX_ISIS_TAG_CONSTANT)
TOVEX_ISIS_OTHER_TAGS(TOVEX_ISIS_TAG_CONSTANT)
#undef TOVEX_ISIS_TAG_CONSTANT

// Every number of the table, to check that none stands for two names.
inline constexpr WORD kAllNumbers[] = {
#define TOVEX_ISIS_TAG_NUMBER(number, name) number,
    TOVEX_ISIS_DRIVER_TAGS(TOVEX_ISIS_TAG_NUMBER) TOVEX_ISIS_LATER_TAGS(TOVEX_ISIS_TAG_NUMBER)
        TOVEX_ISIS_OTHER_TAGS(TOVEX_ISIS_TAG_NUMBER)
#undef TOVEX_ISIS_TAG_NUMBER
};
constexpr bool EachNumberOnce() {
    for (size_t first = 0; first < std::size(kAllNumbers); ++first) {
        for (size_t second = first + 1; second < std::size(kAllNumbers); ++second) {
            if (kAllNumbers[first] == kAllNumbers[second]) {
                return false;
            }
        }
    }
    return true;
}
static_assert(EachNumberOnce(), "a tag number stands for two names in the table");

// The tags of the set messages that end in the driver: the dispatcher never passes them on.
inline constexpr WORD FirstDriverOnly = 0x0700;
inline constexpr WORD LastDriverOnly = 0x076A;
}  // namespace IsisTag

struct IsisTagName {
    WORD number;
    const char* name;
};

#define TOVEX_ISIS_TAG_NAME(number, name) {number, #name},
// The tags of the maker's driver but its later numbers, by number.
inline constexpr IsisTagName kIsisDriverTagNames[] = {TOVEX_ISIS_DRIVER_TAGS(TOVEX_ISIS_TAG_NAME)};
// The maker's later tag numbers, by number.
inline constexpr IsisTagName kIsisLaterTagNames[] = {TOVEX_ISIS_LATER_TAGS(TOVEX_ISIS_TAG_NAME)};
#undef TOVEX_ISIS_TAG_NAME
