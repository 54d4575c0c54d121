// The ISIS tag numbers, one table for the whole driver set: the framework, the drivers, the test
// driver, the host program and the panel library stand-in name a tag by its constant here
// (IsisTag::ImageWidth), spelt as the kit and the maker's driver spell the setting, and the host
// program's, the panel library's and the maker's driver's name tables are built from the same
// lists. A number is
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
    X(0x072B, AutoSizeXPosition) /* the automatic size's X position, after a page's image */ \
    X(0x072C, AutoSizeYPosition) /* the automatic size's Y position, after a page's image */ \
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

// The maker's own numbers that no user names: its reserved and later block settings (patch,
// print, batch and function-key tags) and its driver-internal tags from 0x0833.
#define TOVEX_ISIS_MAKER_TAGS(X) \
    X(0x0703, Reserved1) \
    X(0x0704, Reserved2) \
    X(0x0714, FilmParams) \
    X(0x0715, PatchOrientation) \
    X(0x0716, DetectPatchType) \
    X(0x0717, PrintCount) \
    X(0x071C, BatchType) \
    X(0x071E, ClearFsc) \
    X(0x0728, FunctionKeyLevel) \
    X(0x0729, FunctionKeyTags) \
    X(0x072A, FunctionKeyCallback) \
    X(0x0833, ProcessThisPage) \
    X(0x0834, DriverTrueImageWidth) \
    X(0x0835, DriverImageNegaPosiPolarity) \
    X(0x0836, DriverTrueBitsPerSample) \
    X(0x0837, DriverTrueSamplesPerPixel) \
    X(0x0838, DriverBrightness) \
    X(0x0839, DriverContrast) \
    X(0x083A, DriverScannerState) \
    X(0x083B, DriverContrastAuto) \
    X(0x083C, DriverImageWidthByteSync) \
    X(0x083E, DriverMargin) \
    X(0x083F, DriverScanPageWidth) \
    X(0x0840, DriverScanPageLength) \
    X(0x0841, DriverXPosition) \
    X(0x0842, DriverYPosition) \
    X(0x0843, DriverTransferWidthSync) \
    X(0x0844, DriverUpperOffset) \
    X(0x0845, DriverLowerOffset) \
    X(0x0846, DriverFrontShadingData) \
    X(0x0847, DriverBackShadingData) \
    X(0x084A, DriverReadPage) \
    X(0x084B, DriverJobSepDetected) \
    X(0x084C, DriverFrontDropOut) \
    X(0x084D, DriverBackDropOut) \
    X(0x084E, DriverGammaDataPointer) \
    X(0x084F, DriverAEFaintAdjustment) \
    X(0x0850, DriverFrontBackShadingPointer) \
    X(0x0851, DriverUsedBitsPerSample) \
    X(0x0852, DriverCondenserLensPosition) \
    X(0x0853, JobSepHistory) \
    X(0x0854, DriverBorderMode) \
    X(0x0856, DriverDpiImageSensorValidWidth) \
    X(0x0857, DriverCurrentBatchNum) \
    X(0x0858, DriverCurrentFileNum) \
    X(0x0859, DriverCurrentPageNum) \
    X(0x085A, DriverAbsoluteXPosition) \
    X(0x085B, DriverAbsoluteYPosition) \
    X(0x0860, DriverAddScaleWidth) \
    X(0x0861, DriverAddScaleLength) \
    X(0x0862, DriverBorderMarginMm) \
    X(0x0863, ColorEffect) \
    X(0x0864, DriverDetectBarcodeInfo) \
    X(0x086A, DriverFilmSearchResult) \
    X(0x086B, DriverOcrStrPointer) \
    X(0x086E, InternalBarcode) \
    X(0x086F, DriverImageData) \
    X(0x0870, DriverImageWidthPercentage) \
    X(0x0871, DriverImageLengthPercentage) \
    X(0x0872, DriverTrueImageLength) \
    X(0x0873, DriverScannerState2) \
    X(0x0877, DriverTextEnhancedMode) \
    X(0x0878, DriverPagePackingMode) \
    X(0x0879, DriverPointerTag)

// The maker's spelling of each of its own numbers (its block from 0x0700 and its driver-internal
// numbers from 0x0833), as its driver's logs and the panel transfer show them, in the maker's
// order (not ascending): the constant of the number, then the maker's name for it.
#define TOVEX_ISIS_MAKER_TAG_NAMES(X) \
    X(TagScanWait, TAG_QOR_AUTOSTARTDELAY) \
    X(BlankSkipCompatible, TAG_QOR_BLANKSKIP) \
    X(BlankSkipSliceCompatible, TAG_QOR_BLANKSKIP_THRESHOLD) \
    X(Reserved1, TAG_QOR_RESERVED1) \
    X(Reserved2, TAG_QOR_RESERVED2) \
    X(ReverseScanType, TAG_QOR_REVERSESCANTYPE) \
    X(GammaRedBack, TAG_QOR_GAMMA_TABLERED_BACK) \
    X(GammaGreenBack, TAG_QOR_GAMMA_TABLEGREEN_BACK) \
    X(GammaBlueBack, TAG_QOR_GAMMA_TABLEBLUE_BACK) \
    X(GammaGrayBack, TAG_QOR_GAMMA_TABLEGRAY_BACK) \
    X(TagBatchPartition, TAG_QOR_AUTONEWFILE) \
    X(PanelType, TAG_QOR_PANELTYPE) \
    X(PanelMode, TAG_QOR_PANELMODE) \
    X(PrescanMode, TAG_QOR_PRESCANMODE) \
    X(TagPreScan, TAG_QOR_PRESCAN) \
    X(BorderMode, TAG_QOR_BORDERMODE) \
    X(FilmParams, TAG_QOR_FILMPARAMS) \
    X(PatchOrientation, TAG_QOR_PATCH_ORIENTATION) \
    X(DetectPatchType, TAG_QOR_DETECTPATCHTYPE) \
    X(PrintCount, TAG_QOR_PRINTCOUNT) \
    X(OptionUnit, TAG_QOR_OPTIONUNIT) \
    X(ScannerProductInfo, TAG_QOR_SCANNER_PRODUCT_INFO) \
    X(ScannerButton, TAG_QOR_SCANNERBUTTON) \
    X(MedianFilter, TAG_QOR_FILTER_MEDIAN) \
    X(BatchType, TAG_QOR_BATCHTYPE) \
    X(CropDetect, TAG_QOR_FILTER_CROP_DETECT) \
    X(CropMethod, TAG_QOR_FILTER_CROP_METHOD) \
    X(ClearFsc, TAG_QOR_CLEAR_FSC) \
    X(ColorEmphasis, TAG_QOR_COLOR_ENHANCE) \
    X(FilterEnhancedColor, TAG_QOR_SMOOTHING) \
    X(TagScannedPageCount, TAG_QOR_SCANNEDPAGECOUNT) \
    X(TagFeedCount, TAG_QOR_FEEDCOUNT) \
    X(TagSpreadSize, TAG_QOR_FOLDLARGESIZE) \
    X(FunctionKeyLevel, TAG_QOR_FUNCTIONKEY_LEVEL) \
    X(FunctionKeyTags, TAG_QOR_FUNCTIONKEY_TAGS) \
    X(FunctionKeyCallback, TAG_QOR_FUNCTIONKEY_CALLBACK) \
    X(ProcessThisPage, INTERNAL_TAG_PROCESS_THIS_PAGE) \
    X(DriverTrueImageWidth, TAG_ZQ_DRIVER_TRUE_IMAGE_WIDTH) \
    X(DriverTrueImageLength, TAG_ZQ_DRIVER_TRUE_IMAGE_LENGTH) \
    X(DriverImageNegaPosiPolarity, TAG_ZQ_DRIVER_IMAGE_NEGAPOSI_POLARITY) \
    X(DriverTrueBitsPerSample, TAG_ZQ_DRIVER_TRUE_BITSPERSAMPLE) \
    X(DriverTrueSamplesPerPixel, TAG_ZQ_DRIVER_TRUE_SAMPLESPERPIXEL) \
    X(DriverBrightness, TAG_ZQ_DRIVER_BRIGHTNESS) \
    X(DriverContrast, TAG_ZQ_DRIVER_CONTRAST) \
    X(DriverScannerState, TAG_ZQ_DRIVER_SCANNER_STATE) \
    X(DriverScannerState2, TAG_ZQ_DRIVER_SCANNER_STATE2) \
    X(DriverContrastAuto, TAG_ZQ_DRIVER_CONTRAST_AUTO) \
    X(DriverImageWidthByteSync, TAG_ZQ_DRIVER_IMAGE_WIDTH_BYTE_SYNC) \
    X(DriverMargin, TAG_ZQ_DRIVER_MARGIN) \
    X(DriverScanPageWidth, TAG_ZQ_DRIVER_SCANPAGEWIDTH) \
    X(DriverScanPageLength, TAG_ZQ_DRIVER_SCANPAGELENGTH) \
    X(DriverXPosition, TAG_ZQ_DRIVER_XPOSITION) \
    X(DriverYPosition, TAG_ZQ_DRIVER_YPOSITION) \
    X(DriverTransferWidthSync, TAG_ZQ_DRIVER_TRANSFERWIDTHSYNC) \
    X(DriverUpperOffset, TAG_ZQ_DRIVER_UPPEROFFSET) \
    X(DriverLowerOffset, TAG_ZQ_DRIVER_LOWEROFFSET) \
    X(DriverFrontShadingData, TAG_ZQ_DRIVER_FRONT_SHADINGDATA) \
    X(DriverBackShadingData, TAG_ZQ_DRIVER_BACK_SHADINGDATA) \
    X(LastError, TAG_QOR_LASTERROR) \
    X(PageSizeEx, TAG_ZQ_DRIVER_PAGESIZEEX) \
    X(DriverReadPage, TAG_ZQ_DRIVER_READPAGE) \
    X(DriverJobSepDetected, TAG_ZQ_DRIVER_JOBSEPDETECTED) \
    X(DriverFrontDropOut, TAG_ZQ_DRIVER_FRONTDROPOUT) \
    X(DriverBackDropOut, TAG_ZQ_DRIVER_BACKDROPOUT) \
    X(DriverGammaDataPointer, TAG_ZQ_DRIVER_GAMMADATAPOINTER) \
    X(DriverAEFaintAdjustment, TAG_ZQ_DRIVER_AEFAINTADJUSTMENT) \
    X(DriverFrontBackShadingPointer, TAG_ZQ_DRIVER_FRONTBACKSHADINGPOINTER) \
    X(DriverUsedBitsPerSample, TAG_ZQ_DRIVER_USED_BITSPERSAMPLE) \
    X(DriverCondenserLensPosition, TAG_ZQ_DRIVER_CONDENSERLENSPOSITION) \
    X(JobSepHistory, TAG_ZQ_JOBSEPHISTORY) \
    X(DriverBorderMode, TAG_ZQ_DRIVER_BORDERMODE) \
    X(DriverDpiImageSensorValidWidth, TAG_ZQ_DRIVER_DPI_IMAGESENSORVALIDWDTH) \
    X(DriverCurrentBatchNum, TAG_ZQ_DRIVER_CURRENTBATCHNUM) \
    X(DriverCurrentFileNum, TAG_ZQ_DRIVER_CURRENTFILENUM) \
    X(DriverCurrentPageNum, TAG_ZQ_DRIVER_CURRENTPAGENUM) \
    X(DriverAbsoluteXPosition, TAG_ZQ_DRIVER_ABSOLUTE_XPOSITION) \
    X(DriverAbsoluteYPosition, TAG_ZQ_DRIVER_ABSOLUTE_YPOSITION) \
    X(ManualFeedEx, TAG_QOR_INTERNAL_MANUALFEED) \
    X(DriverIcon16, TAG_QOR_INTERNAL_ICON16) \
    X(DriverIcon32, TAG_QOR_INTERNAL_ICON32) \
    X(FeederAlignment, TAG_QOR_INTERNAL_FEEDERALIGNMENT) \
    X(DriverAddScaleWidth, TAG_ZQ_DRIVER_ADDSCALE_WIDTH) \
    X(DriverAddScaleLength, TAG_ZQ_DRIVER_ADDSCALE_LENGTH) \
    X(DriverBorderMarginMm, TAG_ZQ_DRIVER_BORDERMAGINMM) \
    X(ColorEffect, TAG_COLOR_EFFECT) \
    X(DriverDetectBarcodeInfo, TAG_ZQ_DRIVER_DETECTBARCODEINFO) \
    X(JobNumber, TAG_ZQ_DRIVER_JOBNUMBER) \
    X(JobTitle, TAG_ZQ_DRIVER_JOBTEXT) \
    X(CurrentJobNumber, TAG_ZQ_DRIVER_CURRENTJOBNUMBER) \
    X(StartButtonColor, TAG_ZQ_DRIVER_STARTBUTTON_COLOR) \
    X(PanelStatusText, TAG_ZQ_DRIVER_STATUSTEXT) \
    X(DriverFilmSearchResult, TAG_ZQ_DRIVER_FILMSEARCHRESULT) \
    X(DriverOcrStrPointer, TAG_ZQ_DRIVER_OCR_STR_POINTER) \
    X(MsgPointer, TAG_ZQ_DRIVER_MSGPTR) \
    X(InternalBarcode, TAG_QOR_INTERNAL_BARCODE) \
    X(DriverImageData, TAG_ZQ_DRIVER_IMAGEDATA) \
    X(DriverImageWidthPercentage, TAG_ZQ_DRIVER_IMAGEWIDTH_PERCENTAGE) \
    X(DriverImageLengthPercentage, TAG_ZQ_DRIVER_IMAGELENGTH_PERCENTAGE) \
    X(PageSizeLegal, TAG_ZQ_DRIVER_PAGESIZE_LEGAL) \
    X(PageSizeRotated, TAG_ZQ_DRIVER_PAGESIZE_ROTATED) \
    X(DeskewCompatible, TAG_ZQ_DRIVER_DESKEWCOMPATIBLE) \
    X(DriverTextEnhancedMode, TAG_ZQ_DRIVER_TEXTENHANCED_MODE) \
    X(DriverPagePackingMode, TAG_ZQ_DRIVER_PAGEPACKING_MODE) \
    X(DriverPointerTag, TAG_ZQ_DRIVER_POINTERTAG)
// clang-format on

namespace IsisTag {
#define TOVEX_ISIS_TAG_CONSTANT(number, name) inline constexpr WORD name = number;
TOVEX_ISIS_DRIVER_TAGS(TOVEX_ISIS_TAG_CONSTANT)
TOVEX_ISIS_LATER_TAGS(TOVEX_ISIS_TAG_CONSTANT)
TOVEX_ISIS_OTHER_TAGS(TOVEX_ISIS_TAG_CONSTANT)
TOVEX_ISIS_MAKER_TAGS(TOVEX_ISIS_TAG_CONSTANT)
#undef TOVEX_ISIS_TAG_CONSTANT

// Every number of the table, to check that none stands for two names.
inline constexpr WORD kAllNumbers[] = {
#define TOVEX_ISIS_TAG_NUMBER(number, name) number,
    TOVEX_ISIS_DRIVER_TAGS(TOVEX_ISIS_TAG_NUMBER) TOVEX_ISIS_LATER_TAGS(TOVEX_ISIS_TAG_NUMBER)
        TOVEX_ISIS_OTHER_TAGS(TOVEX_ISIS_TAG_NUMBER) TOVEX_ISIS_MAKER_TAGS(TOVEX_ISIS_TAG_NUMBER)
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
