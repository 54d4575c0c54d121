// The driver's opening: the answer to the open message, run once per object right after it is
// built. It counts the open driver, lets the framework open, applies the language setting,
// reads the log switches and gives the capability and state members their starting values.
#include "runtime/IsisRuntime.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/lifecycle/DriverLibrary.h"
#include "panel/QorPanelC.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"

namespace {

constexpr WORD EnglishUnitedStates = 1033;
constexpr LONG VersionStringId = 128;

}  // namespace

void SDK_DRIVERC::NewDriver() {
    WriteDriverLog("NewDriver Start");
    // Counted from here; a failing framework open takes the count back, so that only objects
    // between a successful open and their end count.
    ++g_nOpenDrivers;
    m_Lifecycle.m_bCountedOpen = true;
    try {
        SDKDeviceDriverC::NewDriver();
    } catch (...) {
        --g_nOpenDrivers;
        m_Lifecycle.m_bCountedOpen = false;
        throw;
    }
    ApplyLanguageSetting();
    CreateScanPanelObject();
    m_Lifecycle.m_bScanDialogMode = false;
    ClearScanRequests();
    ReadLogSwitches();
    m_ScanSupport.m_pPageFrontImageBuffer.Clear();
    m_ScanSupport.m_pPageBackImageBuffer.Clear();
    SetCapabilityDefaults();
    SetScanOptionDefaults();
    m_ScanSupport.m_ShadingData = {};
    m_ScanSupport.m_GammaColorDataFront = {};
    m_ScanSupport.m_GammaColorDataBack = {};
    SetPageBufferLimits();
    m_Lifecycle.m_lpExtendedTags = nullptr;
    m_Lifecycle.m_lExtendedTagCount = 0;
    m_Lifecycle.m_lExtendedTagCapacity = 0;
    m_Panel.m_KeepAliveTimerId = 0;
    CheckLanguageSupported();
    HandHelpLibraryDriverContext();
    m_Libraries.m_PradletRecord = {};
    SuRestoreBuffer();
    WriteDriverLog("NewDriver End");
}

// The run-time module shows the language of setting iLanguage (its current one when unset).
void SDK_DRIVERC::ApplyLanguageSetting() {
    const WORD current = IsisRuntime::CurrentLanguage();
    const UINT language =
        SetupProfile().GetSetupProfileInt(GetModuleBaseNameText(), "iLanguage", current);
    IsisRuntime::SetLanguage(static_cast<WORD>(language));
}

// WriteLog switches the driver log and the panel library's log; LogTimeMode and WriteImage
// are the log's time form and the image dumps.
void SDK_DRIVERC::ReadLogSwitches() {
    const char* section = GetModuleBaseNameText();
    const UINT writeLog = SetupProfile().GetSetupProfileInt(section, "WriteLog", 0);
    const UINT timeMode = SetupProfile().GetSetupProfileInt(section, "LogTimeMode", 0);
    const UINT writeImage = SetupProfile().GetSetupProfileInt(section, "WriteImage", 0);
    SetDriverLogSwitches(static_cast<WORD>(writeLog), static_cast<WORD>(timeMode), writeImage != 0);
    m_Libraries.m_QorLog.Enable(writeLog != 0);
    if (writeLog != 0) {
        m_Libraries.m_QorLog.WriteLog("");
        char version[StringBufferSize] = {};
        if (GetString(VersionStringId, version, sizeof version)) {
            WriteDriverLog(version);
        }
        if (m_Panel.m_pQorPanel != nullptr) {
            const char* panelVersion = m_Panel.m_pQorPanel->GetVersion();
            DriverLogPrintf("Qorpanel.dll Version %s", panelVersion != nullptr ? panelVersion : "");
            WriteDriverLog(QorPanelC::GetClassVersion());
        }
    }
}

std::unique_ptr<QorPanelC> SDK_DRIVERC::MakeScanPanelObject() {
    return std::make_unique<QorPanelC>(&m_Panel.m_PanelLink, GetModuleBaseNameText());
}

// The scan panel object for this driver; without memory for it the driver works without a
// panel.
void SDK_DRIVERC::CreateScanPanelObject() {
    DeleteScanPanelObject();
    try {
        m_Panel.m_ScanPanel = MakeScanPanelObject();
    } catch (const std::bad_alloc&) {
        WriteDriverLog("NewDriver: no memory for the scan panel");
    }
    m_Panel.m_pQorPanel = m_Panel.m_ScanPanel.get();
}

// The common driver's capability records, in the order of its members; the model class
// replaces what its scanner has. Blank-skip slices are rationals, kept reduced.
void SDK_DRIVERC::SetCapabilityDefaults() {
    m_Caps.m_EdgeEmphasis = {true, 1, 5, 3, 0};
    m_Caps.m_lEdgeEmphasisValue = 1;
    m_Caps.m_ScanWait = {true, 0, 60, 0, 0};
    m_Caps.m_BrightnessRange = {true, 1, 255, 128, 0};
    m_Caps.m_AutoBrightness.fill({true, 0, 1, 0, 0});
    m_Caps.m_bBrightnessBackSupported = false;
    m_Caps.m_bContrastBackSupported = false;
    m_Caps.m_bPanelSwitches = {false, false};
    m_Caps.m_bContrastManual = {false, true, false};
    m_Caps.m_AEAdjustment = {};
    m_Caps.m_AscBrightness = {};
    m_Caps.m_DeviceBrightness.fill({false, 0});
    m_Caps.m_TextEnhanced = {true, 0, 1, 0, 0};
    m_Caps.m_lTextEnhancedMode = 1;
    m_Caps.m_bTextEnhancedModeOffered = false;
    m_Caps.m_bHiSpeedTextEnhance = false;
    m_Caps.m_lTextEnhancedBrightness =
        (m_Caps.m_BrightnessRange.lMax - m_Caps.m_BrightnessRange.lMin) / 2 + 1;
    m_Caps.m_lTextEnhancedContrast = 4;
    m_Caps.m_ExtendedMode = {true, 0};
    m_Caps.m_EnhancedColor.fill({false, 0, 1, 0, 0});
    m_Caps.m_lEnhancedColorValues = {0, 0, 0};
    m_Caps.m_bHardwareColorEnhancement = false;
    m_Caps.m_bPanelBrightnessEx = false;
    m_Caps.m_dwGammaDialogFlags = 0;
    m_Caps.m_Margin = {false, -10, 10, 0, 0};
    m_Caps.m_lMarginValue = 0;
    m_Caps.m_BorderMargin = {};
    m_Caps.m_BlankSkip.bOffered = true;
    m_Caps.m_BlankSkip.Min.Set(0, 1000);
    m_Caps.m_BlankSkip.Max.Set(200, 1000);
    m_Caps.m_BlankSkip.Default.Set(2, 1000);
    m_Caps.m_bBlankSkipModes = {true, false};
    m_Caps.m_BlankSkipLevel = {};
    m_Caps.m_bPanelBatchPartition = true;
    m_Caps.m_bAutoBatchPartition = true;
    m_Caps.m_dwPanelOptions = 0;
    m_Commands.m_AmountOfMargin.fill(0);
    m_Caps.m_bScannerButton = true;
    m_Caps.m_lOptionUnits = 0;
    m_Caps.m_bDropOutFront = false;
    m_Caps.m_bDropOutBack = false;
    m_Caps.m_bDropOutRGB = false;
    m_Caps.m_lDropOutScanMode = 0;
    m_Caps.m_bReverseScanType = true;
    m_Caps.m_bNotchErase = true;
    m_Caps.m_bDeskew = true;
    m_Caps.m_IncreaseThinLine = {false, 0};
    m_Caps.m_AutoDeskew = {false, 0};
    m_Caps.m_bColorEmphasis = {false, false, false};
    m_Caps.m_bColorEmphasisCustom = false;
    m_Caps.m_lColorEmphasisScanMode = 0;
    m_Caps.m_lDropOutRangeFlag = 0;
    m_Caps.m_EmbossEnhance = {false, 0};
    m_Caps.m_lMaxTime = 10;
    m_Caps.m_dwTransferUnit = 1;
    m_Caps.m_bResolutionScanLimits = true;
    m_Caps.m_bPanelTypeChoices = {false, true, false};
    m_Caps.m_bPanelModeChoices = {true, true, true};
    m_Caps.m_bAutoSizeOffered = false;
    m_Caps.m_lAutoSizeValues = {1, 2, 1, 1};
    m_Caps.m_bAutoSizeOptionOffered = false;
    m_Caps.m_lAutoSizeOptionValues = {0, 0};
    m_Caps.m_nWindowCountFrontMax = 1;
    m_Caps.m_nWindowCountBackMax = 1;
    m_Caps.m_bDuplexOrientationOffered = false;
    m_Caps.m_lDuplexOrientationValues = {1, 2, 1, 1};
    m_Caps.m_bDetectStaple = false;
    m_Caps.m_bVerifyCount = false;
    m_Caps.m_bDoubleFeedDetection = {true, true, true};
    m_Caps.m_JobNumber = {true, 0, 99, 0, 0};
    m_Caps.m_lJobNumberValue = 0;
    m_Caps.m_lFeederAlignment = {0, 0, 0};
    m_Caps.m_bScanOrientationSwitch = false;
    m_Caps.m_bScanOrientationChoices = true;
    m_Caps.m_bDataOrientationChoices = true;
    m_Caps.m_lOrientationValues = {1, 1, 1};
    m_Caps.m_PanelCounter = {false, 0, 99999, 0, 0};
    m_Caps.m_lPanelCounterValue = 0;
    m_Caps.m_TotalCounter = {true, 0, 2147483647, 0, 0};
    m_Caps.m_lTotalCounterValue = 0;
    m_Caps.m_bTwainBatchsepDlg = false;
    m_Caps.m_bTwainMultistream = false;
    m_Caps.m_bScanMixtureOffered = false;
    m_Caps.m_lScanMixtureValues = {1, 1};
    m_Caps.m_bTransferModeOffered = false;
    m_Caps.m_bFeederJamlessOffered = false;
    m_Caps.m_PlatenLength = SDKRatC(0, 1);
    m_Caps.m_bFeedOptions = {true, true};
    m_Caps.m_bPreScanEnabled = true;
    m_Panel.m_bSendTagsToPanel = true;
}

void SDK_DRIVERC::SetScanOptionDefaults() {
    m_Caps.m_ScanOptions = {};
    for (size_t flag : {1, 2, 15, 21, 23, 24, 25, 26, 30}) {
        m_Caps.m_ScanOptions[flag] = 1;
    }
}

void SDK_DRIVERC::SetPageBufferLimits() {
    const auto megabytes = static_cast<LONG>(SetupProfile().GetSetupProfileInt(
        GetModuleBaseNameText(), "BufferSize", PageBufferDefaultMegabytes));
    const DWORD limit = PageBufferMemoryLimit(megabytes);
    m_ScanSupport.m_pPageFrontImageBuffer.SetMemoryLimit(limit);
    m_ScanSupport.m_pPageBackImageBuffer.SetMemoryLimit(limit);
}

// The language the open applied is remembered for the end; a language the language list
// refuses falls back to U.S. English.
void SDK_DRIVERC::CheckLanguageSupported() {
    m_Lifecycle.m_wSavedLanguage = IsisRuntime::CurrentLanguage();
    if (!IsLanguageSupported(m_Lifecycle.m_wSavedLanguage)) {
        IsisRuntime::SetLanguage(EnglishUnitedStates);
    }
}
