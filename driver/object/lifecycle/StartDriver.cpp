// The driver's start: the answer to the start message. It connects the driver to the scanner
// until the end: the busy mutexes that keep a second driver (in any process) and the scanner
// monitor away, the transfer size, the scan state, the still-image thread, the scanner's
// initialisation, the General key and the keep-alive timer (object/PanelKeys.cpp). Also the
// one-touch notice, the largest resolutions and the common restart (the connection check).
#include <cstdio>

#include "IsisErrorCodes.h"
#include "capabilities/SDKPropertyTableC.h"
#include "files/LoadSharedLibrary.h"
#include "logs/DriverLog.h"
#include "object/lifecycle/DriverLibrary.h"
#include "object/SDK_DRIVERC.h"
#include "object/device/StiThread.h"
#include "panel/QorPanelC.h"
#include "settings/profile/SetupProfileC.h"

namespace {

constexpr UINT DefaultNoPageTimer = 2000;
constexpr UINT DefaultManualFeedPanelWait = 150000;
constexpr DWORD SimulatedTransferLength = 0x10000;
constexpr DWORD TransferReserve = 32;
constexpr DWORD StiReadyTimeout = 5000;
constexpr UINT KeepAlivePeriod = 300000;

// The scanner's connection as the last restart found it; set when the library loads, so that
// the first check of a connected scanner logs nothing.
std::atomic<bool> g_bScannerConnected{true};

// Creates the named mutex, not owned; null when it existed already (another driver holds the
// scanner) or could not be made. One call, so that two processes starting at once never both
// take it.
HANDLE CreateBusyMutex(const std::string& name) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

[[noreturn]] void ThrowBusy(const std::string& name, int line) {
    DriverLogPrintf("PIX_ERR_DRIVERBUSY: mutex %s", name.c_str());
    DriverLogPrintf("StartDriver(%d) : throw %d", line, static_cast<int>(PIX_ERR_DRIVERBUSY));
    throw PIX_ERR_DRIVERBUSY;
}

}  // namespace

void SDK_DRIVERC::StartDriver() {
    WriteDriverLog("StartDriver Start");
    const char* section = GetModuleBaseNameText();
    // The framework's start sets every tag; none of that goes to the panel.
    const bool sendTagsToPanel = m_Panel.m_bSendTagsToPanel.exchange(false);
    constexpr INT defaultLockTimeout = 10000;
    SetIoOption(static_cast<LONG>(
        SetupProfile().GetSetupProfileInt(section, "LockTimeout", defaultLockTimeout)));
    NotifyOneTouch(0);
    try {
        SDKDeviceDriverC::StartDriver();
    } catch (...) {
        m_Panel.m_bSendTagsToPanel.store(sendTagsToPanel);
        throw;
    }
    WindowIndexedTags.FillTagList();
    m_Panel.m_bSendTagsToPanel.store(sendTagsToPanel);
    SendSettingsToPanel(0, 7);
    TakeBusyMutexes();
    NotifyStiDevice();
    SetTransferSize();
    OpenVirtualScanner();
    SetBrightnessCapability();
    m_ScanSupport.m_ScannerSeparation.SetNone();
    SetStartTimers();
    StartStiThread();
    RememberMaximumResolutions();
    SetPageSizeLimits();
    UpdateResolutionScanLimits();
    DriverStartHook();
    try {
        InitializeScanner();
    } catch (LONG code) {
        DriverLogPrintf("InitializeScanner throw %d at StartDriver", static_cast<int>(code));
    }
    InitializeVariable();
    UserPreference.InitRegistryKey();
    m_Lifecycle.m_bTerminating = false;
    ConnectScanPanel();
    WriteDriverLog("StartDriver m_bUseAdditionalFilterThread = true");
    SetUseAdditionalFilterThread(true);
    OpenGeneralKey();
    ResetPageFilterState();
    GetServiceData(&m_Commands.m_ServiceDataRecord);
    char temporary[MAX_PATH] = {};
    GetTempPathA(sizeof temporary, temporary);
    // A name that does not fit is cut: the prescan then finds no file of that name.
    const std::string prescan = std::string(temporary) + "~" + section + "_prescan.ini";
    std::snprintf(m_Lifecycle.m_szPrescanIni, sizeof m_Lifecycle.m_szPrescanIni, "%s",
                  prescan.c_str());
    ClearScanRequests();
    StartKeepAliveTimer(KeepAlivePeriod);
    SetLongAllWindows(&TagScannedPageCount, 0, 0, AllWindows);
    SetLongAllWindows(&TagFeedCount, 0, 0, AllWindows);
    GetServiceData(&m_Commands.m_ServiceDataRecord);
    m_Commands.m_lFrontBackOffset = m_Commands.m_ServiceDataRecord.FrontBackOffset;
    RestoreStartSettings();
    RecordScanTypeTags();
    WriteDriverLog("StartDriver End");
}

std::string SDK_DRIVERC::DriverMutexName() {
    char keyName[MAX_PATH + 1] = {};
    GetDriverKeyName(keyName, sizeof keyName);
    return std::string("QOR_MUTEX_") + keyName;
}

std::string SDK_DRIVERC::DeviceMutexName() {
    if (IsSimulated()) {
        return DriverMutexName() + "_None";
    }
    return DriverMutexName() + "_" + std::to_string(static_cast<int>(GetTarget()));
}

// Only the process's sole open driver takes the mutexes, and only when Pradlet.dll does not
// refuse a second start. A mutex this object holds already is a start without an end.
void SDK_DRIVERC::TakeBusyMutexes() {
    if (m_Device.m_hDriverMutex != nullptr || m_Device.m_hDeviceMutex != nullptr) {
        DriverLogPrintf("StartDriver(50) : throw %d", static_cast<int>(PIX_ERR_DRIVERBUSY));
        throw PIX_ERR_DRIVERBUSY;
    }
    if (g_nOpenDrivers.load() != 1 || !SuIsMultiStartChecked()) {
        return;
    }
    const std::string driverName = DriverMutexName();
    const std::string deviceName = DeviceMutexName();
    m_Device.m_hDriverMutex = CreateBusyMutex(driverName);
    if (m_Device.m_hDriverMutex == nullptr) {
        ThrowBusy(driverName, 78);
    }
    m_Device.m_hDeviceMutex = CreateBusyMutex(deviceName);
    if (m_Device.m_hDeviceMutex == nullptr) {
        ReleaseBusyMutexes();
        ThrowBusy(deviceName, 97);
    }
}

void SDK_DRIVERC::ReleaseBusyMutexes() {
    for (HANDLE* mutex : {&m_Device.m_hDriverMutex, &m_Device.m_hDeviceMutex}) {
        if (*mutex != nullptr) {
            ReleaseMutex(*mutex);
            CloseHandle(*mutex);
            *mutex = nullptr;
        }
    }
}

// The largest read: the device's (a whole 64 KB for the simulated device) or the
// MaxTransferBytes setting, less a reserve of 32 bytes, cut to a multiple of the transfer unit.
// The reserve comes off the setting too, so that 65537 with a unit of 512 gives 65024.
void SDK_DRIVERC::SetTransferSize() {
    DWORD length = SimulatedTransferLength;
    if (!IsSimulated()) {
        length = static_cast<DWORD>(GetMaxTransferLength(GetHostAdapter()));
    }
    DWORD bytes = SetupProfile().GetSetupProfileInt(GetModuleBaseNameText(), "MaxTransferBytes",
                                                    static_cast<INT>(length));
    bytes = bytes > TransferReserve ? bytes - TransferReserve : 0;
    if (m_Caps.m_dwTransferUnit != 0) {
        bytes = bytes / m_Caps.m_dwTransferUnit * m_Caps.m_dwTransferUnit;
    }
    m_Commands.m_MaxTransferBytes = bytes;
    DriverLogPrintf("m_MaxTransferBytes = %d", static_cast<int>(m_Commands.m_MaxTransferBytes));
}

// Brightness is offered when the model's section names any of the keys 1001, 1101, 1201.
void SDK_DRIVERC::SetBrightnessCapability() {
    const bool offered = GetPropertyLong(1001, 0) != 0 || GetPropertyLong(1101, 0) != 0 ||
                         GetPropertyLong(1201, 0) != 0;
    if (offered) {
        m_Caps.m_BrightnessRange = {true, 1, GetPropertyLong(4000, 255), GetPropertyLong(4002, 128),
                                    0};
    } else {
        m_Caps.m_BrightnessRange = {};
    }
}

void SDK_DRIVERC::SetStartTimers() {
    const char* section = GetModuleBaseNameText();
    const UINT noPage =
        SetupProfile().GetSetupProfileInt(section, "NoPageTimer", DefaultNoPageTimer);
    DriverLogPrintf("m_NoPageTimer.TimerSet(%d)", static_cast<int>(noPage));
    m_ScanSupport.m_NoPageTimer.SetPeriod(noPage);
    const UINT manualFeed = SetupProfile().GetSetupProfileInt(section, "ManualFeedPaneWaitTimer",
                                                              DefaultManualFeedPanelWait);
    DriverLogPrintf("m_ManualFeedPanelWait.TimerSet(%d)", static_cast<int>(manualFeed));
    m_Panel.m_ManualFeedPanelWait.SetPeriod(manualFeed);
}

// The still-image thread; the start goes on without it when it cannot be made, and also when
// it does not report ready in time.
void SDK_DRIVERC::StartStiThread() {
    if (m_Device.m_hStiThread != nullptr) {
        return;
    }
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE threadCopy = nullptr;
    if (ready == nullptr || !DuplicateHandle(GetCurrentProcess(), ready, GetCurrentProcess(),
                                             &threadCopy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        if (ready != nullptr) {
            CloseHandle(ready);
        }
        return;
    }
    m_Device.m_hStiReady = threadCopy;
    WriteDriverLog("Create STI thread and wait...");
    DWORD threadId = 0;
    m_Device.m_hStiThread = CreateThread(nullptr, 0, StiThread, this, 0, &threadId);
    if (m_Device.m_hStiThread != nullptr) {
        m_Device.m_dwStiThreadId = threadId;
        WaitForSingleObject(ready, StiReadyTimeout);
        WriteDriverLog("STI thread ready");
    } else {
        WriteDriverLog("Fail to create STI thread");
    }
    if (HANDLE left = m_Device.m_hStiReady.exchange(nullptr)) {
        CloseHandle(left);
    }
    CloseHandle(ready);
}

// The thread ends on the quit message. It is never killed: after the first 5 seconds the wait
// goes on, since the thread's device calls are bounded by the lock time-out.
void SDK_DRIVERC::StopStiThread() {
    if (m_Device.m_hStiThread == nullptr) {
        return;
    }
    WriteDriverLog("Post QOR_WM_QUITSTI and wait...");
    PostThreadMessageA(m_Device.m_dwStiThreadId, QOR_WM_QUITSTI, 0, 0);
    if (WaitForSingleObject(m_Device.m_hStiThread, StiReadyTimeout) != WAIT_OBJECT_0) {
        WriteDriverLog("timeout; still waiting for the STI thread");
        WaitForSingleObject(m_Device.m_hStiThread, INFINITE);
    }
    CloseHandle(m_Device.m_hStiThread);
    m_Device.m_hStiThread = nullptr;
    m_Device.m_dwStiThreadId = 0;
    WriteDriverLog("complete STI thread and restart");
}

void SDK_DRIVERC::ConnectScanPanel() {
    if (m_Panel.m_pQorPanel == nullptr) {
        return;
    }
    m_Panel.m_pQorPanel->UnlockNotificationMessage();
    m_Panel.m_pQorPanel->SetScannerInfo();
    CreateScanPanel(0);
    SetPanelMessage(0);
}

void SDK_DRIVERC::OpenGeneralKey() {
    char keyName[MAX_PATH + 1] = {};
    GetDriverKeyName(keyName, sizeof keyName);
    try {
        m_Lifecycle.m_lpregGeneral = std::make_unique<CRegistryKey>();
    } catch (const std::bad_alloc&) {
        DriverLogPrintf("StartDriver(300) : throw %d", static_cast<int>(PIX_ERR_NOMEM));
        throw PIX_ERR_NOMEM;
    }
    const std::string path =
        std::string("Software\\Varkon Electronics Inc.\\") + keyName + "\\General";
    m_Lifecycle.m_lpregGeneral->Create(HKEY_CURRENT_USER, path.c_str());
    const DWORD timeout = m_Lifecycle.m_lpregGeneral->GetDWORD("SCSI Timeout", 0);
    if (timeout != 0) {
        SetScsiTimeout(static_cast<LONG>(timeout));
    }
}

void SDK_DRIVERC::RestoreStartSettings() {
    const char* section = GetModuleBaseNameText();
    if (SetupProfile().GetSetupProfileInt(section, "RestoreSettings", 0) == 0) {
        return;
    }
    char file[MAX_PATH + 1] = {};
    SetupProfile().GetSetupProfileString(section, "SettingFileName", "", file, sizeof file);
    if (file[0] != '\0') {
        TagRestoreFile(section, file);
    }
}

void SDK_DRIVERC::NotifyOneTouch(BYTE flag) {
    using NoticeEntry = void (*)(const char*, BYTE);
    HMODULE library = LoadSharedLibrary("Trellvane.dll", nullptr, 0);
    if (library == nullptr) {
        return;
    }
    auto notice = reinterpret_cast<NoticeEntry>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "Trellvane3")));
    if (notice == nullptr) {
        notice = reinterpret_cast<NoticeEntry>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "Trellvane")));
    }
    if (notice != nullptr) {
        notice("Tovex", flag);
    }
    FreeLibrary(library);
}

// The largest page in inches: the framework's largest page in pixels over the largest
// resolutions; it is the framework's and the PageSize tag's limit ("Scanner's Maximum"). A
// resolution or a pixel count of 0 (a model whose table names none) leaves the limits as they
// are rather than making every page too large.
void SDK_DRIVERC::SetPageSizeLimits() {
    const SDKCapabilitiesC& capabilities = Capabilities();
    if (m_Lifecycle.m_lMaxXResolution <= 0 || m_Lifecycle.m_lMaxYResolution <= 0 ||
        capabilities.m_lMaxWidthPixels <= 0 || capabilities.m_lMaxLengthPixels <= 0) {
        return;
    }
    const SDKRatC width =
        SDKRatC(capabilities.m_lMaxWidthPixels) / SDKRatC(m_Lifecycle.m_lMaxXResolution);
    const SDKRatC length =
        SDKRatC(capabilities.m_lMaxLengthPixels) / SDKRatC(m_Lifecycle.m_lMaxYResolution);
    SetMaximumPageExtent(width, length);
}

void SDK_DRIVERC::RecordScanTypeTags() {
    m_Lifecycle.m_bScanTypeChanged = false;
    m_Lifecycle.m_ScanTypeTagsAtStart.lDocumentPlace = DocumentPlace.GetLong(0);
    m_Lifecycle.m_ScanTypeTagsAtStart.lScanningSide = ScanningSide.GetLong(0);
    m_Lifecycle.m_ScanTypeTagsAtStart.lBlankSkip = TagBlankSkip.GetLong(0);
    m_Lifecycle.m_ScanTypeTagsAtStart.lSpreadSize = TagSpreadSize.GetLong(0);
}

// The resolutions are rationals: the last value of the choice, whole.
void SDK_DRIVERC::RememberMaximumResolutions() {
    m_Lifecycle.m_lMaxXResolution = XResolution.GetChoice()->GetRational(0xFFFE).ToLong();
    m_Lifecycle.m_lMaxYResolution = YResolution.GetChoice()->GetRational(0xFFFE).ToLong();
}

void SDK_DRIVERC::RestartDriver() {
    if (IsScanThreadRunning()) {
        return;
    }
    if (CheckScannerConnection(0, nullptr)) {
        if (!g_bScannerConnected.exchange(true)) {
            WriteDriverLog("RestartDriver connect start");
            WriteDriverLog("RestartDriver success");
        }
    } else {
        WriteDriverLog("RestartDriver disconnect");
        g_bScannerConnected = false;
    }
}
