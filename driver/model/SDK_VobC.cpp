// The Varkon Tovex's model class.
#include "model/SDK_VobC.h"

#include "DriverErrorTexts.h"
#include "model/TovexCapabilityTable.h"
#include "panel/QorPanelC.h"

namespace {

// The driver's strings: its version (128), its name (129) and the model's name (150).
constexpr SDKDriverString DriverStrings[] = {
    {128, "Varkon Tovex Driver Version 1.2.11202.16001"},
    {129, "Varkon Tovex Driver"},
    {TovexCapabilitySection, "Varkon Tovex"},
    {0, nullptr},
};

constexpr StiDeviceEntry StiDevices[] = {
    {"VARKON Tovex USB", TovexCapabilitySection, StiBusUsb},
    {nullptr, 0, 0},
};

}  // namespace

SDK_VobC::SDK_VobC() {
    SDKSetDriverStrings(DriverStrings);
}

// No translation of the virtual scanner reaches a driver that goes, and no call-back of the
// model's scan panel (which reaches the model's part) runs once it goes.
SDK_VobC::~SDK_VobC() {
    if (m_Panel.m_pQorPanel != nullptr)
        m_Panel.m_pQorPanel->LockNotificationMessage();
    ForgetVirtualScanner();
}

// The model's features, in the order of their groups; what is not set keeps the common
// driver's value.
void SDK_VobC::NewDriver() {
    SDK_DRIVERC::NewDriver();
    // The gamma dialog asks the dialog library for its extended flag word.
    m_Caps.m_dwGammaDialogFlags = 1;
    // Automatic brightness for bitonal images only; separate back brightness and contrast;
    // manual contrast for bitonal and grey images.
    m_Caps.m_AutoBrightness[0].bOffered = true;
    m_Caps.m_AutoBrightness[1].bOffered = false;
    m_Caps.m_AutoBrightness[2].bOffered = false;
    m_Caps.m_bBrightnessBackSupported = true;
    m_Caps.m_bContrastBackSupported = true;
    m_Caps.m_bContrastManual = {true, true, false};
    // The scan panel's brightness is BrightnessEx. No ASC filter.
    m_Caps.m_bPanelBrightnessEx = true;
    m_Caps.m_AscBrightness.bOffered = false;
    // No spread pages.
    m_Caps.m_bSpreadSizeOffered = false;
    // Text enhancement offered with advanced text enhancement II (no hi-speed mode); no
    // smoothing values in ModeEx; colour enhancement offered and done by the scanner, its
    // flatbed default on.
    m_Caps.m_bTextEnhancedModeOffered = true;
    m_Caps.m_bHiSpeedTextEnhance = false;
    m_Caps.m_ExtendedMode.bOffered = false;
    m_Caps.m_bHardwareColorEnhancement = true;
    m_Caps.m_EnhancedColor[1].bOffered = true;
    m_Caps.m_lEnhancedColorValues[1] = 1;
    // Drop-out colours on both sides (no custom colour); edge emphasis, notch erase and deskew
    // as the common driver has them.
    m_Caps.m_bDropOutFront = true;
    m_Caps.m_bDropOutBack = true;
    m_Caps.m_bDropOutRGB = false;
    // Every READ a multiple of 2 bytes; MaxTime 1500 by default; the feeder centres the paper.
    m_Caps.m_dwTransferUnit = 2;
    m_Caps.m_lMaxTime = 1500;
    m_Caps.m_lFeederAlignment[0] = 2;
    // Colour emphasis red, green and blue, no custom colour; one window per side.
    m_Caps.m_bColorEmphasis = {true, true, true};
    m_Caps.m_bColorEmphasisCustom = false;
    m_Caps.m_nWindowCountFrontMax = 1;
    m_Caps.m_nWindowCountBackMax = 1;
    // The panel feature word (0x08 settings to the scan panel, 0x02), the panel types (the
    // first keeps the scan panel out of the feeding wait) and modes.
    m_Caps.m_dwPanelOptions = 0x0A;
    m_Caps.m_bPanelTypeChoices = {true, false, false};
    m_Caps.m_bPanelModeChoices = {true, true, false};
    // The scan orientation is set and has no choice; the data orientation has.
    m_Caps.m_bScanOrientationSwitch = true;
    m_Caps.m_bScanOrientationChoices = false;
    m_Caps.m_bDataOrientationChoices = true;
    m_Caps.m_bHardwareHasUserGamma = true;
    // Double feed by length only; no back-side-first order, no automatic size option, the
    // flatbed glass of 298 mm, no panel counter; the batch separation dialog; no batch partition
    // by the panel's key (the panel features decide, and they leave it out); jam-less feeding.
    m_Caps.m_bDoubleFeedDetection = {false, true, false};
    m_Caps.m_bReverseScanType = false;
    m_Caps.m_bAutoSizeOptionOffered = false;
    m_Caps.m_PlatenLength = SDKRatC(2980, 254);
    m_Caps.m_PanelCounter.bOffered = false;
    m_Caps.m_bTwainBatchsepDlg = true;
    m_Caps.m_bPanelBatchPartition = false;
    m_Caps.m_bFeederJamlessOffered = true;
    // The one-bit display of 160 by 32 pixels.
    m_Caps.m_lLcdWidth = 160;
    m_Caps.m_lLcdHeight = 32;
    // Blank skip by level (0 to 100, 10 by default, step 1) instead of the fraction, with the
    // model's thresholds of the blank-page test.
    m_Caps.m_bBlankSkipModes = {false, true};
    m_Caps.m_BlankSkipLevel = {0, 100, 10, 1};
    m_Caps.m_BlankSkipThresholds = TovexBlankSkipThresholds();
    // The scanner corrects shading, applies gamma and emphasises edges itself.
    m_Caps.m_FeatureBlock = {1, 1, 1, 0};
    // The thresholds file replaces the blank-skip thresholds it names.
    ReadBlankSkipParameters();
    m_Caps.m_bSettingsOnlyDialog = false;
}

const SDKCapabilityPair* SDK_VobC::GetCapabilityTable() {
    return TovexCapabilityTable();
}

bool SDK_VobC::HasImprinterSwitch() {
    return false;
}

const StiDeviceEntry* SDK_VobC::GetStiDeviceList() {
    return StiDevices;
}

bool SDK_VobC::IsPagePackingOn(LONG) {
    return true;
}

LONG SDK_VobC::GetPageHandlingKind() {
    return 4;
}
