// The tag members of the maker's driver class, one row each, in declaration order: the order in
// which the driver builds and registers them, and so the order of every walk over its tags.
//
// Columns: position, name (what GetName answers and what a look-up by name compares),
// the class under the behaviour class (a kit standard class, or the value class), value kind,
// ISIS number (0: reached by name only), whether the number is fixed or depends on the model's
// capabilities, whether the member's setters go to the driver's window-wide setters, its
// panel-aware enabled test (A: off in panel states 2, 4 and 8; B: off in states 2 and 8), what
// IsSaveable answers (WhenOffered: only where the model offers the function), and whether its
// behaviour class is the generic one or written for it.
//
// The list is expanded with a macro X of ten arguments; DriverMemberTable.h makes the data
// table of it, DriverTagMembers.h the classes, SDK_DRIVERC.h the members.
#pragma once

// clang-format off
#define TOVEX_DRIVER_MEMBERS(X) \
    X(0,   Configurations,             SDKTagConfigurationsC,      Ascii,   0x0600, Fixed,       Plain,    None, No,         Generic) \
    X(1,   Config_1,                   SDKTagConfig_1C,            Ascii,   0x0601, Fixed,       Plain,    None, No,         Generic) \
    X(2,   ScannerID,                  SDKTagScannerIDC,           Ascii,   0x050A, Fixed,       Plain,    None, No,         Generic) \
    X(3,   Rescan,                     SDKTagRescanC,              Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(4,   DefaultPageSize,            SDKTagDefaultPageSizeC,     Ascii,   0x0602, Fixed,       Plain,    None, No,         Generic) \
    X(5,   Feeder,                     SDKTagFeederC,              Long,    0x0503, Fixed,       Plain,    None, No,         Generic) \
    X(6,   ScanType,                   SDKTagScanTypeC,            Long,    0x0514, Fixed,       Plain,    B,    Yes,        Generic) \
    X(7,   TwainScanMode,              SDKTagTwainScanModeC,       Long,    0x14F3, Fixed,       Plain,    B,    Yes,        Generic) \
    X(8,   ManualTimeout,              SDKTagManualTimeoutC,       Long,    0x06A6, Conditional, Plain,    None, Yes,        Generic) \
    X(9,   NopageTimeout,              SDKTagNopageTimeoutC,       Long,    0x14F1, Fixed,       Plain,    None, Yes,        Generic) \
    X(10,  MaxPages,                   SDKTagMaxPagesC,            Long,    0x0504, Fixed,       Plain,    None, No,         Generic) \
    X(11,  ScanAhead,                  SDKTagScanAheadC,           Long,    0x050D, Fixed,       Plain,    B,    Yes,        Generic) \
    X(12,  ScanAheadMaxPages,          SDKTagScanAheadMaxPagesC,   Long,    0x057C, Fixed,       Plain,    None, No,         Generic) \
    X(13,  ScanAheadPages,             SDKTagScanAheadPagesC,      Long,    0x0515, Fixed,       Plain,    None, No,         Generic) \
    X(14,  Window,                     SDKTagWindowC,              Long,    0x069A, Fixed,       Plain,    None, No,         Own) \
    X(15,  SubWindow,                  SDKTagSubWindowC,           Long,    0x06AD, Fixed,       Plain,    None, No,         Generic) \
    X(16,  SubWindowCount,             SDKTagSubWindowCountC,      Long,    0x06AF, Fixed,       Plain,    None, Yes,        Generic) \
    X(17,  WindowCountFront,           SDKTagWindowCountFrontC,    Long,    0x06AC, Fixed,       Plain,    None, Yes,        Own) \
    X(18,  WindowCountBack,            SDKTagWindowCountBackC,     Long,    0x06AB, Fixed,       Plain,    None, Yes,        Own) \
    X(19,  PageSize,                   SDKTagPageSizeC,            Ascii,   0x050E, Fixed,       PerWindow,None, Yes,        Generic) \
    X(20,  XResolution,                SDKTagXResolutionC,         Rational,0x011A, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(21,  YResolution,                SDKTagYResolutionC,         Rational,0x011B, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(22,  ScanOrientation,            SDKTagScanOrientationC,     Long,    0x0113, Fixed,       Plain,    A,    Yes,        Generic) \
    X(23,  DataOrientation,            SDKTagDataOrientationC,     Long,    0x0114, Fixed,       Plain,    A,    Yes,        Generic) \
    X(24,  PageOrientation,            SDKTagPageOrientationC,     Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(25,  FeedOrientation,            SDKTagFeedOrientationC,     Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(26,  TotalOrientation,           SDKTagTotalOrientationC,    Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(27,  SnapCoords,                 SDKTagSnapCoordsC,          Long,    0x0000, Fixed,       Plain,    None, Yes,        Generic) \
    X(28,  XPositionInch,              SDKTagXPositionInchC,       Rational,0x0000, Fixed,       Plain,    A,    Yes,        Generic) \
    X(29,  YPositionInch,              SDKTagYPositionInchC,       Rational,0x0000, Fixed,       Plain,    A,    Yes,        Generic) \
    X(30,  ImageWidthInch,             SDKTagImageWidthInchC,      Rational,0x0000, Fixed,       Plain,    A,    Yes,        Generic) \
    X(31,  ImageLengthInch,            SDKTagImageLengthInchC,     Rational,0x0000, Fixed,       Plain,    A,    Yes,        Generic) \
    X(32,  XPosition,                  SDKTagXPositionC,           Long,    0x011E, Fixed,       Plain,    None, No,         Generic) \
    X(33,  YPosition,                  SDKTagYPositionC,           Long,    0x011F, Fixed,       Plain,    None, No,         Generic) \
    X(34,  ImageWidth,                 SDKTagImageWidthC,          Long,    0x0100, Fixed,       Plain,    None, No,         Generic) \
    X(35,  ImageLength,                SDKTagImageLengthC,         Long,    0x0101, Fixed,       Plain,    None, No,         Generic) \
    X(36,  Mode,                       SDKTagModeC,                Long,    0x0000, Fixed,       PerWindow,None, No,         Generic) \
    X(37,  SamplesPerPixel,            SDKTagSamplesPerPixelC,     Long,    0x0115, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(38,  BitsPerSample,              SDKTagBitsPerSampleC,       Long,    0x0102, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(39,  PhotoMetric,                SDKTagPhotoMetricC,         Long,    0x0106, Fixed,       Plain,    None, Yes,        Generic) \
    X(40,  ScanBitsPerPixel,           SDKTagScanBitsPerPixelC,    Long,    0x1524, Fixed,       Plain,    None, Yes,        Generic) \
    X(41,  ModeLimit,                  SDKTagModeLimitC,           Long,    0x14FB, Fixed,       Plain,    None, No,         Generic) \
    X(42,  Compression,                SDKTagCompressionC,         Long,    0x0103, Fixed,       PerWindow,None, No,         Generic) \
    X(43,  Group3Options,              SDKTagGroup3OptionsC,       Long,    0x0124, Conditional, Plain,    None, No,         Generic) \
    X(44,  KFactor,                    SDKTagKFactorC,             Long,    0x050C, Fixed,       Plain,    None, No,         Generic) \
    X(45,  PlanarConfiguration,        SDKTagPlanarConfigurationC, Long,    0x011C, Fixed,       Plain,    None, No,         Generic) \
    X(46,  FillOrder,                  SDKTagFillOrderC,           Long,    0x010A, Fixed,       Plain,    None, No,         Generic) \
    X(47,  Dither,                     SDKTagDitherC,              Ascii,   0x0500, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(48,  ColorReductMethod,          SDKTagColorReductMethodC,   Long,    0x103F, Fixed,       Plain,    None, Yes,        Generic) \
    X(49,  ColorMap,                   SDKTagColorMapC,            Long,    0x0140, Fixed,       Plain,    None, Yes,        Generic) \
    X(50,  BrightnessAuto,             SDKTagBrightnessAutoC,      Long,    0x0000, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(51,  BrightnessManual,           SDKTagBrightnessManualC,    Long,    0x0000, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(52,  Brightness,                 SDKTagBrightnessC,          Long,    0x0502, Fixed,       PerWindow,B,    No,         Generic) \
    X(53,  ContrastAuto,               SDKTagContrastAutoC,        Long,    0x0000, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(54,  ContrastManual,             SDKTagContrastManualC,      Long,    0x0000, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(55,  Contrast,                   SDKTagContrastC,            Long,    0x0501, Fixed,       PerWindow,B,    No,         Generic) \
    X(56,  PreviewResolution,          SDKTagPreviewResolutionC,   Rational,0x14FD, Fixed,       Plain,    None, No,         Generic) \
    X(57,  PreviewMode,                SDKTagPreviewModeC,         Long,    0x1523, Fixed,       Plain,    None, Yes,        Generic) \
    X(58,  PreviewSpeed,               SDKTagPreviewSpeedC,        Long,    0x0000, Fixed,       Plain,    None, Yes,        Generic) \
    X(59,  PreviewCallback,            SDKTagPreviewCallbackC,     Long,    0x0691, Fixed,       Plain,    None, No,         Generic) \
    X(60,  MoreSettings,               SDKTagMoreSettingsC,        Long,    0x0512, Fixed,       Plain,    None, No,         Generic) \
    X(61,  ExtendedDialog,             SDKTagExtendedDialogC,      Long,    0x0690, Fixed,       Plain,    None, No,         Generic) \
    X(62,  YieldProc,                  SDKTagYieldProcC,           Long,    0x0513, Fixed,       Plain,    None, No,         Generic) \
    X(63,  UseOldAffects,              SDKTagUseOldAffectsC,       Long,    0x14FE, Fixed,       Plain,    None, No,         Generic) \
    X(64,  Bufsize,                    SDKTagBufsizeC,             Long,    0x0507, Fixed,       Plain,    None, No,         Generic) \
    X(65,  MaxTime,                    SDKTagMaxTimeC,             Long,    0x0505, Fixed,       Plain,    None, No,         Generic) \
    X(66,  Bell,                       SDKTagBellC,                Long,    0x0508, Fixed,       Plain,    None, No,         Generic) \
    X(67,  DisableTimer,               SDKTagDisableTimerC,        Long,    0x1600, Fixed,       Plain,    None, No,         Generic) \
    X(68,  JobSepDetected,             SDKTagJobSepDetectedC,      Long,    0x05A8, Fixed,       Plain,    None, No,         Generic) \
    X(69,  DetectJobSep,               SDKTagDetectJobSepC,        Long,    0x05A7, Fixed,       Plain,    None, Yes,        Generic) \
    X(70,  DocumentPlace,              SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    Yes,        Generic) \
    X(71,  TwainScanTypeAuto,          SDKTagLongC,                Long,    0x087F, Fixed,       Plain,    None, No,         Generic) \
    X(72,  TwainDocumentPlace,         SDKTagLongC,                Long,    0x0881, Fixed,       Plain,    None, No,         Generic) \
    X(73,  ScanningSide,               SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(74,  FeederAutomaticOption,      SDKTagLongC,                Long,    0x0785, Fixed,       Plain,    B,    Yes,        Generic) \
    X(75,  ScanAheadEx,                SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(76,  ManualFeedEx,               SDKTagLongC,                Long,    0x085C, Fixed,       Plain,    B,    No,         Generic) \
    X(77,  ManualFeedDlg,              SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(78,  FeedOption,                 SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, Yes,        Generic) \
    X(79,  NotSeparateButton,          SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, Yes,        Generic) \
    X(80,  TagBlankSkip,               SDKTagLongC,                Long,    0x1540, Fixed,       Plain,    B,    Yes,        Generic) \
    X(81,  TagBlankSkipMode,           SDKTagLongC,                Long,    0x077C, Fixed,       Plain,    B,    Yes,        Generic) \
    X(82,  BlankSkipCompatible,        SDKTagLongC,                Long,    0x0701, Fixed,       Plain,    None, No,         Generic) \
    X(83,  BlankSkipSlice,             SDKTagRatC,                 Rational,0x1541, Fixed,       Plain,    A,    Yes,        Generic) \
    X(84,  BlankSkipSliceEx,           SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(85,  BlankSkipSliceCompatible,   SDKTagLongC,                Long,    0x0702, Fixed,       Plain,    None, No,         Generic) \
    X(86,  BlankSkipSliceNew,          SDKTagLongC,                Long,    0x077D, Fixed,       Plain,    A,    Yes,        Generic) \
    X(87,  ReverseScanType,            SDKTagLongC,                Long,    0x0705, Fixed,       Plain,    B,    Yes,        Generic) \
    X(88,  TagReadPage,                SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(89,  ScanSide,                   SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(90,  ScanSide2,                  SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(91,  FeederFlatbed,              SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(92,  TagScanWait,                SDKTagLongC,                Long,    0x0700, Fixed,       Plain,    A,    Yes,        Generic) \
    X(93,  TagScanWaitDlg,             SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(94,  TagBatchPartition,          SDKTagLongC,                Long,    0x070B, Fixed,       Plain,    None, Yes,        Generic) \
    X(95,  AutoNewFile,                SDKTagLongC,                Long,    0x14D8, Fixed,       Plain,    None, No,         Generic) \
    X(96,  TagBatchPartitionEx,        SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(97,  TwainScanModeEx,            SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(98,  FrontBack,                  SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(99,  TagScannedPageCount,        SDKTagLongC,                Long,    0x0725, Fixed,       Plain,    None, No,         Generic) \
    X(100, TagFeedCount,               SDKTagLongC,                Long,    0x0726, Fixed,       Plain,    None, No,         Generic) \
    X(101, FeederAlignment,            SDKTagLongC,                Long,    0x085F, Fixed,       Plain,    None, No,         Generic) \
    X(102, DuplexOrientation,          SDKTagLongC,                Long,    0x0733, Fixed,       Plain,    A,    Yes,        Generic) \
    X(103, QorScanOrientation,         SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, Yes,        Generic) \
    X(104, DetectDoubleFeedThickness,  SDKTagLongC,                Long,    0x14C6, Fixed,       Plain,    A,    Yes,        Generic) \
    X(105, DetectDoubleFeedLength,     SDKTagLongC,                Long,    0x14C7, Fixed,       Plain,    A,    Yes,        Generic) \
    X(106, DetectDoubleFeedUltrasonic, SDKTagLongC,                Long,    0x0734, Fixed,       Plain,    A,    Yes,        Generic) \
    X(107, DetectStaple,               SDKTagLongC,                Long,    0x0735, Fixed,       Plain,    A,    Yes,        Generic) \
    X(108, VerifyCount,                SDKTagLongC,                Long,    0x14D9, Fixed,       Plain,    A,    Yes,        Generic) \
    X(109, PlatenLength,               SDKTagLongC,                Long,    0x050B, Fixed,       Plain,    None, No,         Generic) \
    X(110, DocumentDetected,           SDKTagLongC,                Long,    0x072D, Fixed,       Plain,    None, No,         Generic) \
    X(111, AutoDeskew,                 SDKTagLongC,                Long,    0x0456, Fixed,       Plain,    A,    Yes,        Generic) \
    X(112, DeskewEx,                   SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(113, ScanMixture,                SDKTagLongC,                Long,    0x075D, Fixed,       Plain,    A,    WhenOffered,Generic) \
    X(114, FeederMaxWidth,             SDKTagLongC,                Long,    0x075F, Fixed,       Plain,    None, No,         Generic) \
    X(115, FeederMaxLength,            SDKTagLongC,                Long,    0x13B5, Fixed,       Plain,    None, No,         Generic) \
    X(116, FeederJamless,              SDKTagLongC,                Long,    0x0759, Fixed,       Plain,    A,    WhenOffered,Generic) \
    X(117, TransferMode,               SDKTagLongC,                Long,    0x075A, Fixed,       Plain,    A,    WhenOffered,Generic) \
    X(118, FeederPauseType,            SDKTagLongC,                Long,    0x14A4, Fixed,       Plain,    None, No,         Generic) \
    X(119, GammaColor,                 SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(120, GammaGrayFront,             SDKTagLongC,                Long,    0x056B, Fixed,       PerWindow,None, Yes,        Generic) \
    X(121, GammaGrayBack,              SDKTagLongC,                Long,    0x0709, Fixed,       PerWindow,None, Yes,        Generic) \
    X(122, GammaGrayLength,            SDKTagLongC,                Long,    0x055B, Fixed,       Plain,    None, Yes,        Generic) \
    X(123, GammaRedFront,              SDKTagLongC,                Long,    0x0568, Fixed,       PerWindow,None, Yes,        Generic) \
    X(124, GammaGreenFront,            SDKTagLongC,                Long,    0x0569, Fixed,       PerWindow,None, Yes,        Generic) \
    X(125, GammaBlueFront,             SDKTagLongC,                Long,    0x056A, Fixed,       PerWindow,None, Yes,        Generic) \
    X(126, GammaRedBack,               SDKTagLongC,                Long,    0x0706, Fixed,       PerWindow,None, Yes,        Generic) \
    X(127, GammaGreenBack,             SDKTagLongC,                Long,    0x0707, Fixed,       PerWindow,None, Yes,        Generic) \
    X(128, GammaBlueBack,              SDKTagLongC,                Long,    0x0708, Fixed,       PerWindow,None, Yes,        Generic) \
    X(129, GammaRedLength,             SDKTagLongC,                Long,    0x0558, Fixed,       Plain,    None, Yes,        Generic) \
    X(130, GammaGreenLength,           SDKTagLongC,                Long,    0x0559, Fixed,       Plain,    None, Yes,        Generic) \
    X(131, GammaBlueLength,            SDKTagLongC,                Long,    0x055A, Fixed,       Plain,    None, Yes,        Generic) \
    X(132, GammaMode,                  SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(133, GammaModeGrayFront,         SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(134, GammaModeGrayBack,          SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(135, GammaModeRedFront,          SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(136, GammaModeGreenFront,        SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(137, GammaModeBlueFront,         SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(138, GammaModeRedBack,           SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(139, GammaModeGreenBack,         SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(140, GammaModeBlueBack,          SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(141, GammaFactor,                SDKTagRatC,                 Rational,0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(142, GammaFactorLong,            SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(143, GammaFactorGrayFront,       SDKTagRatC,                 Rational,0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(144, GammaFactorGrayBack,        SDKTagRatC,                 Rational,0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(145, GammaFactorRedFront,        SDKTagRatC,                 Rational,0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(146, GammaFactorGreenFront,      SDKTagRatC,                 Rational,0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(147, GammaFactorBlueFront,       SDKTagRatC,                 Rational,0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(148, GammaFactorRedBack,         SDKTagRatC,                 Rational,0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(149, GammaFactorGreenBack,       SDKTagRatC,                 Rational,0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(150, GammaFactorBlueBack,        SDKTagRatC,                 Rational,0x0000, Fixed,       PerWindow,None, Yes,        Generic) \
    X(151, Gamma,                      SDKTagLongC,                Long,    0x050F, Fixed,       PerWindow,None, Yes,        Generic) \
    X(152, GammaOpenDialogEnabled,     SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(153, PageWidthInch,              SDKTagRatC,                 Rational,0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(154, PageLengthInch,             SDKTagRatC,                 Rational,0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(155, PageWidth,                  SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(156, PageLength,                 SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(157, TagAutoSize,                SDKTagLongC,                Long,    0x057B, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(158, TagAutoSizeMedthod,         SDKTagLongC,                Long,    0x072F, Fixed,       Plain,    A,    Yes,        Generic) \
    X(159, TagAutoSizeMedthodEx,       SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(160, TagAutoSizeOption,          SDKTagLongC,                Long,    0x0732, Fixed,       Plain,    A,    Yes,        Generic) \
    X(161, PageSizeEx,                 SDKTagAsciiC,               Ascii,   0x0849, Fixed,       Plain,    None, No,         Generic) \
    X(162, Margin,                     SDKTagLongC,                Long,    0x14C4, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(163, Marginmm,                   SDKTagLongC,                Long,    0x14C5, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(164, MarginLengthEx,             SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, No,         Generic) \
    X(165, ImageWidthPlusMargin,       SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(166, ImageLengthPlusMargin,      SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(167, CustomPageSize,             SDKTagAsciiC,               Ascii,   0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(168, CustomPageWidthInch,        SDKTagRatC,                 Rational,0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(169, CustomPageLengthInch,       SDKTagRatC,                 Rational,0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(170, AddPageSizeEnabled,         SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(171, DeletePageSizeEnabled,      SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(172, BorderModeMethod,           SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, Yes,        Generic) \
    X(173, BorderMarginMM,             SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    A,    Yes,        Generic) \
    X(174, BorderMode,                 SDKTagLongC,                Long,    0x0713, Fixed,       Plain,    None, No,         Generic) \
    X(175, TagSpreadSize,              SDKTagLongC,                Long,    0x0727, Fixed,       Plain,    None, Yes,        Generic) \
    X(176, TagRotationPage,            SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, Yes,        Generic) \
    X(177, RecognizeDirection,         SDKTagLongC,                Long,    0x0730, Fixed,       PerWindow,None, Yes,        Generic) \
    X(178, RecognizedAngle,            SDKTagLongC,                Long,    0x0731, Fixed,       Plain,    None, No,         Generic) \
    X(179, PageSizeLegal,              SDKTagLongC,                Long,    0x0874, Fixed,       PerWindow,None, No,         Generic) \
    X(180, PageSizeRotated,            SDKTagLongC,                Long,    0x0875, Fixed,       Plain,    None, No,         Generic) \
    X(181, LastPageSide,               SDKTagLongC,                Long,    0x06FF, Fixed,       Plain,    None, No,         Generic) \
    X(182, TagNotchErase,              SDKTagLongC,                Long,    0x1419, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(183, MedianFilter,               SDKTagLongC,                Long,    0x071B, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(184, QorDeskew,                  SDKTagLongC,                Long,    0x1050, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(185, DeskewCompatible,           SDKTagLongC,                Long,    0x0876, Fixed,       PerWindow,None, No,         Generic) \
    X(186, CropDetect,                 SDKTagLongC,                Long,    0x071D, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(187, CropMethod,                 SDKTagLongC,                Long,    0x1062, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(188, EdgeEmphasis,               SDKTagLongC,                Long,    0x1415, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(189, EdgeEmphasisIntensity,      SDKTagLongC,                Long,    0x1416, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(190, EdgeEmphasisEx,             SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(191, AEAdjustment,               SDKTagLongC,                Long,    0x1417, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(192, BrightnessEx,               SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(193, ContrastEx,                 SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(194, FilterTextEnhancedEx,       SDKTagLongC,                Long,    0x1310, Fixed,       PerWindow,None, WhenOffered,Generic) \
    X(195, FilterTextEnhanced,         SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, No,         Generic) \
    X(196, FilterTextEnhancedMode,     SDKTagLongC,                Long,    0x0738, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(197, FilterTextEnhancedModeDlg,  SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(198, FilterEnhancedColorFeeder,  SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    A,    Yes,        Generic) \
    X(199, FilterEnhancedColorFlatbed, SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    A,    Yes,        Generic) \
    X(200, FilterEnhancedColor,        SDKTagLongC,                Long,    0x0724, Fixed,       Plain,    None, No,         Generic) \
    X(201, FilterEnhancedColorInternal,SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    A,    No,         Generic) \
    X(202, FilterIncreaseThinLine,     SDKTagLongC,                Long,    0x141A, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(203, TextEnhanceBrightness,      SDKTagLongC,                Long,    0x073A, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(204, TextEnhanceContrast,        SDKTagLongC,                Long,    0x076E, Fixed,       PerWindow,B,    Yes,        Generic) \
    X(205, TextEnhanceContrastExtended,SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, No,         Generic) \
    X(206, FilterAsc,                  SDKTagLongC,                Long,    0x141D, Fixed,       PerWindow,None, WhenOffered,Generic) \
    X(207, FilterAscBrightness,        SDKTagLongC,                Long,    0x073B, Fixed,       PerWindow,B,    WhenOffered,Generic) \
    X(208, TagDeleteHole,              SDKTagLongC,                Long,    0x0763, Fixed,       Plain,    None, Yes,        Generic) \
    X(209, ScannerStatusInformation,   SDKTagAsciiC,               Ascii,   0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(210, ColorEmphasis,              SDKTagLongC,                Long,    0x071F, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(211, ColorEmphasisFront,         SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(212, ColorEmphasisBack,          SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(213, DropOut,                    SDKTagLongC,                Long,    0x0582, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(214, DropOutFront,               SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(215, DropOutBack,                SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(216, ColorEffectTitle,           SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(217, ColorEffect,                SDKTagLongC,                Long,    0x0000, Fixed,       PerWindow,None, No,         Generic) \
    X(218, ColorEffectFront,           SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(219, ColorEffectBack,            SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(220, EmbossEnhance,              SDKTagLongC,                Long,    0x075E, Fixed,       PerWindow,None, WhenOffered,Generic) \
    X(221, DropOutRGB,                 SDKTagLongC,                Long,    0x0764, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(222, DropOutRange,               SDKTagLongC,                Long,    0x0765, Fixed,       PerWindow,A,    Yes,        Generic) \
    X(223, TransparencyType,           SDKTagLongC,                Long,    0x1280, Fixed,       Plain,    None, Yes,        Generic) \
    X(224, Units,                      SDKTagUnitsC,               Long,    0x0128, Fixed,       Plain,    A,    Yes,        Generic) \
    X(225, OptionUnit,                 SDKTagLongC,                Long,    0x0718, Fixed,       Plain,    None, No,         Generic) \
    X(226, UserPreference,             SDKTagAsciiC,               Ascii,   0x0000, Fixed,       Plain,    None, Yes,        Own)     \
    X(227, AddUserPreferenceEnabled,   SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(228, UserPreferenceEnabled,      SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(229, ModeEx,                     SDKTagLongC,                Long,    0x0758, Fixed,       Plain,    None, No,         Generic) \
    X(230, LastError,                  SDKTagLongC,                Long,    0x0848, Fixed,       Plain,    None, No,         Generic) \
    X(231, LastScannerError,           SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, No,         Generic) \
    X(232, PanelType,                  SDKTagLongC,                Long,    0x070C, Fixed,       Plain,    None, Yes,        Generic) \
    X(233, PanelMode,                  SDKTagLongC,                Long,    0x070D, Fixed,       Plain,    None, Yes,        Generic) \
    X(234, PrescanMode,                SDKTagLongC,                Long,    0x070E, Fixed,       Plain,    None, Yes,        Generic) \
    X(235, TagPreScan,                 SDKTagLongC,                Long,    0x070F, Fixed,       Plain,    A,    Yes,        Generic) \
    X(236, ScannerProductInfo,         SDKTagAsciiC,               Ascii,   0x0719, Fixed,       Plain,    None, No,         Generic) \
    X(237, ScannerButton,              SDKTagLongC,                Long,    0x071A, Fixed,       Plain,    None, No,         Generic) \
    X(238, DriverIcon16,               SDKTagLongC,                Long,    0x085D, Fixed,       Plain,    None, No,         Generic) \
    X(239, DriverIcon32,               SDKTagLongC,                Long,    0x085E, Fixed,       Plain,    None, No,         Generic) \
    X(240, JobNumber,                  SDKTagLongC,                Long,    0x0865, Fixed,       Plain,    None, No,         Generic) \
    X(241, JobTitle,                   SDKTagAsciiC,               Ascii,   0x0866, Fixed,       Plain,    None, No,         Generic) \
    X(242, CurrentJobNumber,           SDKTagLongC,                Long,    0x0867, Fixed,       Plain,    None, No,         Generic) \
    X(243, StartButtonColor,           SDKTagLongC,                Long,    0x0868, Fixed,       Plain,    None, No,         Generic) \
    X(244, PanelStatusText,            SDKTagAsciiC,               Ascii,   0x0869, Fixed,       Plain,    None, No,         Generic) \
    X(245, BrightnessManualFront,      SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(246, BrightnessAutoFront,        SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(247, BrightnessFront,            SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(248, BrightnessBackEnabled,      SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    Yes,        Generic) \
    X(249, BrightnessManualBack,       SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    Yes,        Generic) \
    X(250, BrightnessAutoBack,         SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    Yes,        Generic) \
    X(251, BrightnessBack,             SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(252, ContrastManualFront,        SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(253, ContrastAutoFront,          SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(254, ContrastFront,              SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(255, ContrastBackEnabled,        SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    Yes,        Generic) \
    X(256, ContrastManualBack,         SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    Yes,        Generic) \
    X(257, ContrastAutoBack,           SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    Yes,        Generic) \
    X(258, ContrastBack,               SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(259, ContrastAutoUser,           SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(260, ContrastManualUser,         SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(261, ContrastUser,               SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    B,    No,         Generic) \
    X(262, ScannerPanelCounter,        SDKTagLongC,                Long,    0x0736, Fixed,       Plain,    None, No,         Generic) \
    X(263, ScannerTotalCounter,        SDKTagLongC,                Long,    0x0737, Fixed,       Plain,    None, No,         Generic) \
    X(264, TwainBatchsepDlg,           SDKTagLongC,                Long,    0x087B, Fixed,       Plain,    None, No,         Generic) \
    X(265, TwainBrightness,            SDKTagRatC,                 Rational,0x087D, Fixed,       Plain,    None, No,         Generic) \
    X(266, TwainMultistream,           SDKTagLongC,                Long,    0x1696, Fixed,       Plain,    None, No,         Generic) \
    X(267, TwainYieldProc,             SDKTagLongC,                Long,    0x0880, Fixed,       Plain,    None, No,         Generic) \
    X(268, WindowIndexedTags,          SDKTagLongC,                Long,    0x0761, Fixed,       Plain,    None, No,         Own)     \
    X(269, DisableTags,                SDKTagLongC,                Long,    0x0762, Fixed,       Plain,    None, No,         Generic) \
    X(270, CustomDialog,               SDKTagLongC,                Long,    0x075B, Fixed,       Plain,    None, No,         Generic) \
    X(271, LcdWidth,                   SDKTagLongC,                Long,    0x0777, Fixed,       Plain,    None, No,         Generic) \
    X(272, LcdHeight,                  SDKTagLongC,                Long,    0x0778, Fixed,       Plain,    None, No,         Generic) \
    X(273, LcdBitmapId,                SDKTagLongC,                Long,    0x0779, Fixed,       Plain,    None, No,         Generic) \
    X(274, LcdBitmapHandle,            SDKTagLongC,                Long,    0x077A, Fixed,       Plain,    None, No,         Generic) \
    X(275, BizChute,                   SDKTagLongC,                Long,    0x07A7, Fixed,       Plain,    None, No,         Generic) \
    X(276, BizChuteStatus,             SDKTagLongC,                Long,    0x0000, Fixed,       Plain,    None, Yes,        Generic) \
    X(277, ScannerConnected,           SDKTagLongC,                Long,    0x1728, Fixed,       Plain,    None, No,         Generic)
// clang-format on
