// The tag members of the maker's driver class, one row each, in declaration order: the order in
// which the driver builds and registers them, and so the order of every walk over its tags.
//
// Columns: position, name (what GetName answers and what a look-up by name compares),
// the class under the behaviour class (a kit standard class, or the value class), value kind,
// whether it has an ISIS number (Tagged: its name's number in the tag-number table,
// IsisTagNumbers.h, which TOVEX_DRIVER_MEMBER_NUMBER gives; ByName: none, reached by name
// only), whether the number is fixed or depends on the model's capabilities, whether the member's
// setters go to the driver's window-wide setters, its panel-aware enabled test (A: off in panel
// states 2, 4 and 8; B: off in states 2 and 8), what IsSaveable answers (WhenOffered: only where
// the model offers the function), and whether its behaviour class is the generic one or written for
// it.
//
// The list is expanded with a macro X of ten arguments; DriverMemberTable.h makes the data
// table of it, DriverTagMembers.h the classes, SDK_DRIVERC.h the members.
#pragma once

#include "IsisTagNumbers.h"

// The ISIS number of a row: its name's number in the tag-number table, or 0 for a member reached
// by name only.
#define TOVEX_DRIVER_MEMBER_NUMBER(Numbering, Name) TOVEX_DRIVER_MEMBER_NUMBER_##Numbering(Name)
// The outer macro pastes its first argument onto the macro name, so the Numbering word of a row
// must be spelled exactly Tagged or ByName: (Tagged, Feeder) becomes IsisTag::Feeder, while any
// other word pastes to a name that no macro here defines. Since the row's name is used directly as
// the identifier, a Tagged row whose name IsisTag lacks stops the build instead of quietly getting
// 0. Renaming a Tagged row therefore means renaming its entry in the tag-number table as well.
#define TOVEX_DRIVER_MEMBER_NUMBER_Tagged(Name) IsisTag::Name
// Name goes unused here but stays a parameter, because the outer macro calls both variants in the
// same form. The zero is written as a WORD so that it has a definite type wherever the row is
// expanded: (ByName, DocumentPlace) becomes WORD{0}. Such members all share the number 0, so it
// cannot tell one from another and a look-up has to go by name. In DriverBehaviourBaseC a member
// without a kit standard class answers this 0 from GetTagID, whereas one with a standard class,
// such as Rescan, answers what its base gives.
#define TOVEX_DRIVER_MEMBER_NUMBER_ByName(Name) \
    WORD {                                      \
        0                                       \
    }

// clang-format off
#define TOVEX_DRIVER_MEMBERS(X) \
    X(0,   Configurations,             SDKTagConfigurationsC,      Ascii,   Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(1,   Config_1,                   SDKTagConfig_1C,            Ascii,   Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(2,   ScannerID,                  SDKTagScannerIDC,           Ascii,   Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(3,   Rescan,                     SDKTagRescanC,              Long,    ByName, Fixed,       Plain,    None, No,         Generic) \
    X(4,   DefaultPageSize,            SDKTagDefaultPageSizeC,     Ascii,   Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(5,   Feeder,                     SDKTagFeederC,              Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(6,   ScanType,                   SDKTagScanTypeC,            Long,    Tagged, Fixed,       Plain,    B,    Yes,        Own)     \
    X(7,   TwainScanMode,              SDKTagTwainScanModeC,       Long,    Tagged, Fixed,       Plain,    B,    Yes,        Own)     \
    X(8,   ManualTimeout,              SDKTagManualTimeoutC,       Long,    Tagged, Conditional, Plain,    None, Yes,        Own)     \
    X(9,   NopageTimeout,              SDKTagNopageTimeoutC,       Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(10,  MaxPages,                   SDKTagMaxPagesC,            Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(11,  ScanAhead,                  SDKTagScanAheadC,           Long,    Tagged, Fixed,       Plain,    B,    Yes,        Own)     \
    X(12,  ScanAheadMaxPages,          SDKTagScanAheadMaxPagesC,   Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(13,  ScanAheadPages,             SDKTagScanAheadPagesC,      Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(14,  Window,                     SDKTagWindowC,              Long,    Tagged, Fixed,       Plain,    None, No,         Own) \
    X(15,  SubWindow,                  SDKTagSubWindowC,           Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(16,  SubWindowCount,             SDKTagSubWindowCountC,      Long,    Tagged, Fixed,       Plain,    None, Yes,        Generic) \
    X(17,  WindowCountFront,           SDKTagWindowCountFrontC,    Long,    Tagged, Fixed,       Plain,    None, Yes,        Own) \
    X(18,  WindowCountBack,            SDKTagWindowCountBackC,     Long,    Tagged, Fixed,       Plain,    None, Yes,        Own) \
    X(19,  PageSize,                   SDKTagPageSizeC,            Ascii,   Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(20,  XResolution,                SDKTagXResolutionC,         Rational,Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(21,  YResolution,                SDKTagYResolutionC,         Rational,Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(22,  ScanOrientation,            SDKTagScanOrientationC,     Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(23,  DataOrientation,            SDKTagDataOrientationC,     Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(24,  PageOrientation,            SDKTagPageOrientationC,     Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(25,  FeedOrientation,            SDKTagFeedOrientationC,     Long,    ByName, Fixed,       Plain,    None, No,         Generic) \
    X(26,  TotalOrientation,           SDKTagTotalOrientationC,    Long,    ByName, Fixed,       Plain,    None, No,         Generic) \
    X(27,  SnapCoords,                 SDKTagSnapCoordsC,          Long,    ByName, Fixed,       Plain,    None, Yes,        Generic) \
    X(28,  XPositionInch,              SDKTagXPositionInchC,       Rational,ByName, Fixed,       Plain,    A,    Yes,        Own)     \
    X(29,  YPositionInch,              SDKTagYPositionInchC,       Rational,ByName, Fixed,       Plain,    A,    Yes,        Own)     \
    X(30,  ImageWidthInch,             SDKTagImageWidthInchC,      Rational,ByName, Fixed,       Plain,    A,    Yes,        Own)     \
    X(31,  ImageLengthInch,            SDKTagImageLengthInchC,     Rational,ByName, Fixed,       Plain,    A,    Yes,        Own)     \
    X(32,  XPosition,                  SDKTagXPositionC,           Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(33,  YPosition,                  SDKTagYPositionC,           Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(34,  ImageWidth,                 SDKTagImageWidthC,          Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(35,  ImageLength,                SDKTagImageLengthC,         Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(36,  Mode,                       SDKTagModeC,                Long,    ByName, Fixed,       PerWindow,None, No,         Own)     \
    X(37,  SamplesPerPixel,            SDKTagSamplesPerPixelC,     Long,    Tagged, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(38,  BitsPerSample,              SDKTagBitsPerSampleC,       Long,    Tagged, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(39,  PhotoMetric,                SDKTagPhotoMetricC,         Long,    Tagged, Fixed,       Plain,    None, Yes,        Generic) \
    X(40,  ScanBitsPerPixel,           SDKTagScanBitsPerPixelC,    Long,    Tagged, Fixed,       Plain,    None, Yes,        Generic) \
    X(41,  ModeLimit,                  SDKTagModeLimitC,           Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(42,  Compression,                SDKTagCompressionC,         Long,    Tagged, Fixed,       PerWindow,None, No,         Own)     \
    X(43,  Group3Options,              SDKTagGroup3OptionsC,       Long,    Tagged, Conditional, Plain,    None, No,         Generic) \
    X(44,  KFactor,                    SDKTagKFactorC,             Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(45,  PlanarConfiguration,        SDKTagPlanarConfigurationC, Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(46,  FillOrder,                  SDKTagFillOrderC,           Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(47,  Dither,                     SDKTagDitherC,              Ascii,   Tagged, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(48,  ColorReductMethod,          SDKTagColorReductMethodC,   Long,    Tagged, Fixed,       Plain,    None, Yes,        Generic) \
    X(49,  ColorMap,                   SDKTagColorMapC,            Long,    Tagged, Fixed,       Plain,    None, Yes,        Generic) \
    X(50,  BrightnessAuto,             SDKTagBrightnessAutoC,      Long,    ByName, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(51,  BrightnessManual,           SDKTagBrightnessManualC,    Long,    ByName, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(52,  Brightness,                 SDKTagBrightnessC,          Long,    Tagged, Fixed,       PerWindow,B,    No,         Own)     \
    X(53,  ContrastAuto,               SDKTagContrastAutoC,        Long,    ByName, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(54,  ContrastManual,             SDKTagContrastManualC,      Long,    ByName, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(55,  Contrast,                   SDKTagContrastC,            Long,    Tagged, Fixed,       PerWindow,B,    No,         Own)     \
    X(56,  PreviewResolution,          SDKTagPreviewResolutionC,   Rational,Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(57,  PreviewMode,                SDKTagPreviewModeC,         Long,    Tagged, Fixed,       Plain,    None, Yes,        Generic) \
    X(58,  PreviewSpeed,               SDKTagPreviewSpeedC,        Long,    ByName, Fixed,       Plain,    None, Yes,        Generic) \
    X(59,  PreviewCallback,            SDKTagPreviewCallbackC,     Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(60,  MoreSettings,               SDKTagMoreSettingsC,        Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(61,  ExtendedDialog,             SDKTagExtendedDialogC,      Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(62,  YieldProc,                  SDKTagYieldProcC,           Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(63,  UseOldAffects,              SDKTagUseOldAffectsC,       Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(64,  Bufsize,                    SDKTagBufsizeC,             Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(65,  MaxTime,                    SDKTagMaxTimeC,             Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(66,  Bell,                       SDKTagBellC,                Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(67,  DisableTimer,               SDKTagDisableTimerC,        Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(68,  JobSepDetected,             SDKTagJobSepDetectedC,      Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(69,  DetectJobSep,               SDKTagDetectJobSepC,        Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(70,  DocumentPlace,              SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    Yes,        Own)     \
    X(71,  TwainScanTypeAuto,          SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(72,  TwainDocumentPlace,         SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(73,  ScanningSide,               SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(74,  FeederAutomaticOption,      SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    B,    Yes,        Own)     \
    X(75,  ScanAheadEx,                SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(76,  ManualFeedEx,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    B,    No,         Own)     \
    X(77,  ManualFeedDlg,              SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(78,  FeedOption,                 SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, Yes,        Own)     \
    X(79,  NotSeparateButton,          SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, Yes,        Own)     \
    X(80,  TagBlankSkip,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    B,    Yes,        Own)     \
    X(81,  TagBlankSkipMode,           SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    B,    Yes,        Own)     \
    X(82,  BlankSkipCompatible,        SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(83,  BlankSkipSlice,             SDKTagRatC,                 Rational,Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(84,  BlankSkipSliceEx,           SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(85,  BlankSkipSliceCompatible,   SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(86,  BlankSkipSliceNew,          SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(87,  ReverseScanType,            SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    B,    Yes,        Own)     \
    X(88,  TagReadPage,                SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(89,  ScanSide,                   SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(90,  ScanSide2,                  SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(91,  FeederFlatbed,              SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(92,  TagScanWait,                SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(93,  TagScanWaitDlg,             SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(94,  TagBatchPartition,          SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(95,  AutoNewFile,                SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(96,  TagBatchPartitionEx,        SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(97,  TwainScanModeEx,            SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(98,  FrontBack,                  SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(99,  TagScannedPageCount,        SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(100, TagFeedCount,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(101, FeederAlignment,            SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(102, DuplexOrientation,          SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(103, QorScanOrientation,         SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, Yes,        Own)     \
    X(104, DetectDoubleFeedThickness,  SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(105, DetectDoubleFeedLength,     SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(106, DetectDoubleFeedUltrasonic, SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(107, DetectStaple,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(108, VerifyCount,                SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(109, PlatenLength,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(110, DocumentDetected,           SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(111, AutoDeskew,                 SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(112, DeskewEx,                   SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(113, ScanMixture,                SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    WhenOffered,Own)     \
    X(114, FeederMaxWidth,             SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(115, FeederMaxLength,            SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(116, FeederJamless,              SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    WhenOffered,Own)     \
    X(117, TransferMode,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    WhenOffered,Own)     \
    X(118, FeederPauseType,            SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(119, GammaColor,                 SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(120, GammaGrayFront,             SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(121, GammaGrayBack,              SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(122, GammaGrayLength,            SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(123, GammaRedFront,              SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(124, GammaGreenFront,            SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(125, GammaBlueFront,             SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(126, GammaRedBack,               SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(127, GammaGreenBack,             SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(128, GammaBlueBack,              SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(129, GammaRedLength,             SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(130, GammaGreenLength,           SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(131, GammaBlueLength,            SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(132, GammaMode,                  SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(133, GammaModeGrayFront,         SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(134, GammaModeGrayBack,          SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(135, GammaModeRedFront,          SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(136, GammaModeGreenFront,        SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(137, GammaModeBlueFront,         SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(138, GammaModeRedBack,           SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(139, GammaModeGreenBack,         SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(140, GammaModeBlueBack,          SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(141, GammaFactor,                SDKTagRatC,                 Rational,ByName, Fixed,       Plain,    None, No,         Own)     \
    X(142, GammaFactorLong,            SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(143, GammaFactorGrayFront,       SDKTagRatC,                 Rational,ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(144, GammaFactorGrayBack,        SDKTagRatC,                 Rational,ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(145, GammaFactorRedFront,        SDKTagRatC,                 Rational,ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(146, GammaFactorGreenFront,      SDKTagRatC,                 Rational,ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(147, GammaFactorBlueFront,       SDKTagRatC,                 Rational,ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(148, GammaFactorRedBack,         SDKTagRatC,                 Rational,ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(149, GammaFactorGreenBack,       SDKTagRatC,                 Rational,ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(150, GammaFactorBlueBack,        SDKTagRatC,                 Rational,ByName, Fixed,       PerWindow,None, Yes,        Own)     \
    X(151, Gamma,                      SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(152, GammaOpenDialogEnabled,     SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(153, PageWidthInch,              SDKTagRatC,                 Rational,ByName, Fixed,       Plain,    None, No,         Own)     \
    X(154, PageLengthInch,             SDKTagRatC,                 Rational,ByName, Fixed,       Plain,    None, No,         Own)     \
    X(155, PageWidth,                  SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(156, PageLength,                 SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(157, TagAutoSize,                SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(158, TagAutoSizeMedthod,         SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(159, TagAutoSizeMedthodEx,       SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(160, TagAutoSizeOption,          SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(161, PageSizeEx,                 SDKTagAsciiC,               Ascii,   Tagged, Fixed,       Plain,    A,    No,         Own)     \
    X(162, Margin,                     SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(163, Marginmm,                   SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(164, MarginLengthEx,             SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, No,         Own)     \
    X(165, ImageWidthPlusMargin,       SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(166, ImageLengthPlusMargin,      SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(167, CustomPageSize,             SDKTagAsciiC,               Ascii,   ByName, Fixed,       Plain,    None, No,         Generic) \
    X(168, CustomPageWidthInch,        SDKTagRatC,                 Rational,ByName, Fixed,       Plain,    None, No,         Own)     \
    X(169, CustomPageLengthInch,       SDKTagRatC,                 Rational,ByName, Fixed,       Plain,    None, No,         Own)     \
    X(170, AddPageSizeEnabled,         SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(171, DeletePageSizeEnabled,      SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(172, BorderModeMethod,           SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, Yes,        Own)     \
    X(173, BorderMarginMM,             SDKTagLongC,                Long,    ByName, Fixed,       Plain,    A,    Yes,        Own)     \
    X(174, BorderMode,                 SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(175, TagSpreadSize,              SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(176, TagRotationPage,            SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, Yes,        Own)     \
    X(177, RecognizeDirection,         SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, Yes,        Own)     \
    X(178, RecognizedAngle,            SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(179, PageSizeLegal,              SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, No,         Own)     \
    X(180, PageSizeRotated,            SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(181, LastPageSide,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(182, TagNotchErase,              SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(183, MedianFilter,               SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(184, QorDeskew,                  SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(185, DeskewCompatible,           SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, No,         Own)     \
    X(186, CropDetect,                 SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(187, CropMethod,                 SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(188, EdgeEmphasis,               SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(189, EdgeEmphasisIntensity,      SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(190, EdgeEmphasisEx,             SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(191, AEAdjustment,               SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(192, BrightnessEx,               SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(193, ContrastEx,                 SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(194, FilterTextEnhancedEx,       SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, WhenOffered,Own)     \
    X(195, FilterTextEnhanced,         SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, No,         Own)     \
    X(196, FilterTextEnhancedMode,     SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(197, FilterTextEnhancedModeDlg,  SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(198, FilterEnhancedColorFeeder,  SDKTagLongC,                Long,    ByName, Fixed,       Plain,    A,    Yes,        Own)     \
    X(199, FilterEnhancedColorFlatbed, SDKTagLongC,                Long,    ByName, Fixed,       Plain,    A,    Yes,        Own)     \
    X(200, FilterEnhancedColor,        SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(201, FilterEnhancedColorInternal,SDKTagLongC,                Long,    ByName, Fixed,       Plain,    A,    No,         Own)     \
    X(202, FilterIncreaseThinLine,     SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(203, TextEnhanceBrightness,      SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(204, TextEnhanceContrast,        SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,B,    Yes,        Own)     \
    X(205, TextEnhanceContrastExtended,SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, No,         Own)     \
    X(206, FilterAsc,                  SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, WhenOffered,Own)     \
    X(207, FilterAscBrightness,        SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,B,    WhenOffered,Own)     \
    X(208, TagDeleteHole,              SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(209, ScannerStatusInformation,   SDKTagAsciiC,               Ascii,   ByName, Fixed,       Plain,    None, No,         Own)     \
    X(210, ColorEmphasis,              SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(211, ColorEmphasisFront,         SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(212, ColorEmphasisBack,          SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(213, DropOut,                    SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(214, DropOutFront,               SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(215, DropOutBack,                SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(216, ColorEffectTitle,           SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(217, ColorEffect,                SDKTagLongC,                Long,    ByName, Fixed,       PerWindow,None, No,         Own)     \
    X(218, ColorEffectFront,           SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(219, ColorEffectBack,            SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(220, EmbossEnhance,              SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,None, WhenOffered,Own)     \
    X(221, DropOutRGB,                 SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(222, DropOutRange,               SDKTagLongC,                Long,    Tagged, Fixed,       PerWindow,A,    Yes,        Own)     \
    X(223, TransparencyType,           SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(224, Units,                      SDKTagUnitsC,               Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(225, OptionUnit,                 SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(226, UserPreference,             SDKTagAsciiC,               Ascii,   ByName, Fixed,       Plain,    None, Yes,        Own)     \
    X(227, AddUserPreferenceEnabled,   SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(228, UserPreferenceEnabled,      SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(229, ModeEx,                     SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(230, LastError,                  SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(231, LastScannerError,           SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, No,         Own)     \
    X(232, PanelType,                  SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(233, PanelMode,                  SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(234, PrescanMode,                SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, Yes,        Own)     \
    X(235, TagPreScan,                 SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    A,    Yes,        Own)     \
    X(236, ScannerProductInfo,         SDKTagAsciiC,               Ascii,   Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(237, ScannerButton,              SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(238, DriverIcon16,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(239, DriverIcon32,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(240, JobNumber,                  SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(241, JobTitle,                   SDKTagAsciiC,               Ascii,   Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(242, CurrentJobNumber,           SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(243, StartButtonColor,           SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(244, PanelStatusText,            SDKTagAsciiC,               Ascii,   Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(245, BrightnessManualFront,      SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(246, BrightnessAutoFront,        SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(247, BrightnessFront,            SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(248, BrightnessBackEnabled,      SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    Yes,        Own)     \
    X(249, BrightnessManualBack,       SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    Yes,        Own)     \
    X(250, BrightnessAutoBack,         SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    Yes,        Own)     \
    X(251, BrightnessBack,             SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(252, ContrastManualFront,        SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(253, ContrastAutoFront,          SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(254, ContrastFront,              SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(255, ContrastBackEnabled,        SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    Yes,        Own)     \
    X(256, ContrastManualBack,         SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    Yes,        Own)     \
    X(257, ContrastAutoBack,           SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    Yes,        Own)     \
    X(258, ContrastBack,               SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(259, ContrastAutoUser,           SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(260, ContrastManualUser,         SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(261, ContrastUser,               SDKTagLongC,                Long,    ByName, Fixed,       Plain,    B,    No,         Own)     \
    X(262, ScannerPanelCounter,        SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(263, ScannerTotalCounter,        SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(264, TwainBatchsepDlg,           SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(265, TwainBrightness,            SDKTagRatC,                 Rational,Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(266, TwainMultistream,           SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(267, TwainYieldProc,             SDKTagTwainYieldProcC,      Long,    Tagged, Fixed,       Plain,    None, No,         Generic) \
    X(268, WindowIndexedTags,          SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(269, DisableTags,                SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(270, CustomDialog,               SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(271, LcdWidth,                   SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(272, LcdHeight,                  SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(273, LcdBitmapId,                SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(274, LcdBitmapHandle,            SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(275, BizChute,                   SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)     \
    X(276, BizChuteStatus,             SDKTagLongC,                Long,    ByName, Fixed,       Plain,    None, Yes,        Generic) \
    X(277, ScannerConnected,           SDKTagLongC,                Long,    Tagged, Fixed,       Plain,    None, No,         Own)
// clang-format on
