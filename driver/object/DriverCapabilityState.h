// The driver object's capability records: what the model offers, as the open (NewDriver) sets
// it from the capability table and the settings, and the model class's opening replaces: the
// window maxima, the ranges, flags and values the settings read, the scan-option flags and the
// model's further switches.
//
// Writers: the application's thread, in the open (SetCapabilityDefaults, SetScanOptionDefaults,
// the model's NewDriver) and in the start (the brightness range, the transfer unit), before any
// scan thread exists. Readers: the setting behaviours, the scan flow and the commands, on the
// application's thread and on the scan thread; the records do not change while a scan thread
// runs (the open and the start come before the batch), so they need no lock.
#pragma once

#include <windows.h>

#include <array>

#include "object/CapabilityRecords.h"
#include "object/pageprocessing/CorrectionRecords.h"
#include "scanflow/BlankSkipParameters.h"

struct DriverCapabilityState {
    // The most front and back windows the device allows (at least 1): the bounds of the
    // window-wide setters and of the Window choice.
    LONG m_nWindowCountFrontMax = 1;
    LONG m_nWindowCountBackMax = 1;
    // The model's four feature bytes, bits 24-27 of a page's first scanner-state word: the
    // scanner corrects shading, applies gamma and emphasises edges itself (the filter skips
    // them), and the page comes mirrored. The common driver sets none.
    std::array<BYTE, 4> m_FeatureBlock{};
    // Automatic-exposure adjustment; not offered by the common driver.
    RangeCapability m_AEAdjustment;
    // The model keeps separate back-side brightness and contrast.
    bool m_bBrightnessBackSupported = false;
    bool m_bContrastBackSupported = false;
    // Capability values that the open sets and the settings read.
    RangeCapability m_EdgeEmphasis;
    RangeCapability m_ScanWait;
    RangeCapability m_BrightnessRange;
    RangeCapability m_TextEnhanced;
    LONG m_lTextEnhancedMode = 0;
    LONG m_lTextEnhancedBrightness = 0;
    LONG m_lTextEnhancedContrast = 0;
    RangeCapability m_Margin;
    RangeCapability m_JobNumber;
    RangeCapability m_PanelCounter;
    RangeCapability m_TotalCounter;
    LONG m_lMaxTime = 0;
    DWORD m_dwTransferUnit = 0;
    // The further capability records of the open, in the open's order
    // (object/lifecycle/NewDriver.cpp).
    LONG m_lEdgeEmphasisValue = 0;
    // Automatic brightness per image kind (bitonal, grey, colour).
    std::array<RangeCapability, 3> m_AutoBrightness{};
    // Two further switches of the panel's settings.
    std::array<bool, 2> m_bPanelSwitches{};
    // Manual contrast offered for a bitonal image: [0] without dither, [1] with a dither,
    // [2] with advanced text enhancement.
    std::array<bool, 3> m_bContrastManual{};
    // The upper limit of FilterAscBrightness's range with its text-enhanced ASC record.
    RangeCapability m_AscBrightness;
    // What the operation panel takes: [0] the brightness byte (its range in lMin .. lMax),
    // [1] the automatic-brightness switch and the exposure adjustment byte.
    std::array<RangeCapability, 2> m_DeviceBrightness{};
    // The further text-enhancement modes offered: advanced text enhancement II (mode 3) and
    // hi-speed text enhancement (mode 2).
    bool m_bTextEnhancedModeOffered = false;
    bool m_bHiSpeedTextEnhance = false;
    // The smoothing values of ModeEx (256-level grey, 24-bit colour) offered (bOffered).
    FlagValueCapability m_ExtendedMode;
    // Enhanced colour: two records (the first grey smoothing, the second colour enhancement),
    // and the feeder, flatbed and internal values (element 1 the flatbed's default).
    std::array<RangeCapability, 2> m_EnhancedColor{};
    std::array<LONG, 3> m_lEnhancedColorValues{};
    // The scanner enhances colour itself, so enhanced colour alone asks for no re-sampling.
    bool m_bHardwareColorEnhancement = false;
    // A brightness item of the scan panel sets BrightnessEx in every window, and the panel
    // shows BrightnessEx.
    bool m_bPanelBrightnessEx = false;
    // The gamma dialog's option word (bit 0: the dialog library's extended flag word).
    DWORD m_dwGammaDialogFlags = 0;
    // The dialog a request opens serves settings only (its start button reads "OK"). Set by the
    // dialog request and read by the driver's dialog windows, both on the application's thread
    // (they come with the driver's dialogs); the model's open clears it.
    bool m_bSettingsOnlyDialog = false;
    LONG m_lMarginValue = 0;
    RangeCapability m_BorderMargin;
    // Blank skip: offered (bOffered) and the slice range, which of the two blank-skip modes
    // are offered (the slice, the level), and the level's range.
    RationalCapability m_BlankSkip;
    std::array<bool, 2> m_bBlankSkipModes{};
    LevelCapability m_BlankSkipLevel;
    // The blank-page test's dot counts and resolution terms: the model's at the open, then
    // QorScanParam.dat's (which may also change the level's range above).
    BlankSkipThresholds m_BlankSkipThresholds;
    // Batch partition by the panel's key and automatically; the panel options (bit 0x4: the
    // panel's partition without the panel mode).
    bool m_bPanelBatchPartition = true;
    bool m_bAutoBatchPartition = true;
    DWORD m_dwPanelOptions = 0;
    bool m_bScannerButton = false;
    // The option units the scanner reports (OptionUnit's bits: 0x8 the rotation unit); the
    // identification of the scanners this driver serves reports none.
    LONG m_lOptionUnits = 0;
    // Colour drop-out of the front and the back, by RGB, and its scan-mode flag.
    bool m_bDropOutFront = false;
    bool m_bDropOutBack = false;
    bool m_bDropOutRGB = false;
    LONG m_lDropOutScanMode = 0;
    bool m_bReverseScanType = false;
    bool m_bNotchErase = false;
    bool m_bDeskew = false;
    FlagValueCapability m_IncreaseThinLine;
    FlagValueCapability m_AutoDeskew;
    // Colour emphasis: three flags, its scan-mode flag and the drop-out range flag.
    std::array<bool, 3> m_bColorEmphasis{};
    // The custom emphasis colour (DropOutRGB and DropOutRange) offered.
    bool m_bColorEmphasisCustom = false;
    LONG m_lColorEmphasisScanMode = 0;
    LONG m_lDropOutRangeFlag = 0;
    FlagValueCapability m_EmbossEnhance;
    // The resolutions limit the scan area.
    bool m_bResolutionScanLimits = false;
    // The panel-type and panel-mode choices offered (the first panel-type flag is also read by
    // the panel-feeding wait).
    std::array<bool, 3> m_bPanelTypeChoices{};
    std::array<bool, 3> m_bPanelModeChoices{};
    // Automatic size: offered, its four values; its option offered, two values.
    bool m_bAutoSizeOffered = false;
    std::array<LONG, 4> m_lAutoSizeValues{};
    bool m_bAutoSizeOptionOffered = false;
    std::array<LONG, 2> m_lAutoSizeOptionValues{};
    // The application does not support automatic size detection (no "Auto-detection" entry,
    // no direction recognition, framing only).
    bool m_bAutoSizeUnsupported = false;
    // The model scans spread pages (TagSpreadSize): the common driver offers them, the Tovex
    // clears the flag in its opening.
    bool m_bSpreadSizeOffered = true;
    // Duplex orientation: offered, its four values.
    bool m_bDuplexOrientationOffered = false;
    std::array<LONG, 4> m_lDuplexOrientationValues{};
    bool m_bDetectStaple = false;
    bool m_bVerifyCount = false;
    // Double-feed detection by thickness, length and ultrasonic.
    std::array<bool, 3> m_bDoubleFeedDetection{};
    LONG m_lJobNumberValue = 0;
    // Feeder alignment and its two further values.
    std::array<LONG, 3> m_lFeederAlignment{};
    // Orientations: the scan-orientation switch, whether scan and data orientation offer their
    // choices, and three orientation values.
    bool m_bScanOrientationSwitch = false;
    bool m_bScanOrientationChoices = false;
    bool m_bDataOrientationChoices = false;
    std::array<LONG, 3> m_lOrientationValues{};
    LONG m_lPanelCounterValue = 0;
    LONG m_lTotalCounterValue = 0;
    bool m_bTwainBatchsepDlg = false;
    bool m_bTwainMultistream = false;
    // The scanner's one-bit display in pixels (0 by 0 without one).
    LONG m_lLcdWidth = 0;
    LONG m_lLcdHeight = 0;
    // Mixed-size scanning: offered, two values.
    bool m_bScanMixtureOffered = false;
    std::array<LONG, 2> m_lScanMixtureValues{};
    // Compressed transfer from the scanner (TransferMode) and jam-less feeding (FeederJamless)
    // offered; the length of the flatbed's glass in inches (PlatenLength; 0 without one).
    bool m_bTransferModeOffered = false;
    bool m_bFeederJamlessOffered = false;
    SDKRatC m_PlatenLength{0, 1};
    // The two feed-option choices offered.
    std::array<bool, 2> m_bFeedOptions{};
    bool m_bPreScanEnabled = false;
    // The open's scan-area flag, read by IsSimpleScanArea.
    bool m_bScanAreaFlag = false;
    // The scan-option flags (SetScanOptionDefaults).
    std::array<BYTE, ScanOptionCount> m_ScanOptions{};
    // The scanner keeps user gamma tables (set by the model's opening).
    bool m_bHardwareHasUserGamma = false;
    // The model takes drop-out and colour emphasis in every window, not only the first.
    bool m_bDropOutAllWindows = false;
    bool m_bColorEmphasisAllWindows = false;
};
