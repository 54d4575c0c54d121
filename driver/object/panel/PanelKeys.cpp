// The keys of the scanner's operation panel and of the on-screen scan panel while pages are
// scanned: a stop request that ends the scan-ahead or the scan, and a batch separation. Also the
// common cancel sequence, the error message box, and the keep-alive timer that keeps the
// scanner's connection busy during long scans.
#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"
#include "object/lifecycle/DriverList.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr LONG StartKeyBit = 0x10000;
constexpr LONG StopKeyBit = 0x20000;
constexpr LONG SeparationKeyBit = 0x40000;
constexpr LONG PageLoadKind = 2;
constexpr LONG SeparationCheckKind = 5;
constexpr LONG SeparationByKey = 1;
constexpr LONG SeparationByPartition = 2;
// The framework's string of the error box's caption.
constexpr LONG ErrorCaptionString = -129;
constexpr DWORD ErrorTextSize = 1024;

// Runs on the timer's thread inside its message loop: it reaches the driver only through the
// driver list, so a driver that has gone is no longer found.
void CALLBACK KeepAliveTimerProc(HWND, UINT, UINT_PTR timerId, DWORD) {
    if (SDK_DRIVERC* driver = g_DriverList.FindById(timerId)) {
        driver->KeepAliveAction();
    }
}

}  // namespace

void SDK_DRIVERC::CheckPanelStop(LONG kind) {
    if (m_Panel.m_bScanAheadOn || m_ScanSupport.m_PageProcessing.IsNone() ||
        m_ScanSupport.m_PageProcessing.IsBoth()) {
        if ((GetScanPanelState(1) & StopKeyBit) != 0) {
            m_Panel.m_bPanelStopRequest = true;
        }
        const LONG polled = PollPanelEvent(0);
        if ((polled & StartKeyBit) != 0) {
            m_Panel.m_bPanelStartKey = true;
        }
        if ((polled & StopKeyBit) != 0) {
            m_Panel.m_bPanelStopRequest = true;
        }
    }
    if (!m_Panel.m_bPanelStopRequest) {
        return;
    }
    if (m_Panel.m_bScanAheadOn) {
        m_Panel.m_bPanelStopRequest = false;
        if (IsScanCancelled()) {
            DriverLogPrintf("PanelKeys(%d) : throw %d", __LINE__, static_cast<int>(PIX_ERR_CANCEL));
            throw PIX_ERR_CANCEL;
        }
        ScanStop(m_Panel.m_dwScanStopArgument);
    } else if (kind == PageLoadKind) {
        m_Panel.m_bPanelStopRequest = false;
        DriverLogPrintf("PanelKeys(%d) : throw %d", __LINE__, static_cast<int>(PIX_ERR_NOPAGE));
        throw PIX_ERR_NOPAGE;
    }
}

void SDK_DRIVERC::NoteCancelRequest(LONG kind) {
    if (kind != PageLoadKind && IsScanCancelled()) {
        m_Panel.m_bPanelStopRequest = true;
    }
}

// Not while the settings dialog runs as a scan dialog with one scan-ahead page left, and not
// without batch-separator detection.
bool SDK_DRIVERC::IsSeparationAllowed() {
    const bool scanDialogWithOnePage = IsScanDialogMode() && m_ScanFlow.m_lPagesAhead == 1;
    return !scanDialogWithOnePage && DetectJobSep.GetLong(0) != 0;
}

bool SDK_DRIVERC::CheckPanelSeparation(LONG* bits) {
    const bool allowed = IsSeparationAllowed();
    bool answer = false;
    if (TagBatchPartition.GetLong(0) == 1) {
        m_ScanSupport.m_ScannerSeparation.SetThisPage();
        if (allowed) {
            answer = true;
            m_Panel.m_nSeparationCause = SeparationByPartition;
        }
        m_Panel.m_dwSeparationTick = GetTickCount();
        return answer;
    }
    LONG seen = (bits != nullptr ? *bits : 0) | GetScanPanelState(0);
    if ((seen & SeparationKeyBit) != 0) {
        SetPanelCounter(0);
        m_ScanSupport.m_ScannerSeparation.SetThisPage();
        if (allowed) {
            answer = true;
            m_Panel.m_nSeparationCause = SeparationByKey;
            m_ScanSupport.m_ScannerSeparation.SetNextPage();
        }
        m_Panel.m_dwSeparationTick = GetTickCount();
    }
    CheckPanelStop(SeparationCheckKind);
    if (bits != nullptr) {
        *bits = seen;
    }
    return answer;
}

void SDK_DRIVERC::ScanCancelCommon() {
    WriteDriverLog("ScanCancelCommon Start");
    WriteDriverLog("ScanCancelCommon InitializeScanner");
    try {
        InitializeScanner();
    } catch (LONG) {
        WriteDriverLog("ScanCancelCommon InitializeScanner error");
    }
    WriteDriverLog("ScanCancelCommon InitializeVariable");
    InitializeVariable();
    SetPanelCounter(0);
    SetPanelState(1, 0);
    SendSettingsToPanel(0, 4);
    WriteDriverLog("ScanCancelCommon End");
}

int SDK_DRIVERC::ShowErrorMessage(HWND owner, LONG code, const char* caption, UINT style) {
    char text[ErrorTextSize] = {};
    GetErrorText(code, text);
    char defaultCaption[ErrorTextSize] = {};
    if (caption == nullptr) {
        GetString(ErrorCaptionString, defaultCaption, sizeof defaultCaption);
        caption = defaultCaption;
    }
    if (owner == nullptr) {
        owner = GetActiveWindow();
    }
    return MessageBoxA(owner, text, caption, style);
}

// Until the model layer gives the scan panel's window, the panel answers as one without a
// window: no key bits, and its state and counter are not shown anywhere.
LONG SDK_DRIVERC::GetScanPanelState(LONG) {
    return 0;
}

void SDK_DRIVERC::SetPanelState(LONG, LONG) {}

void SDK_DRIVERC::SetPanelCounter(LONG) {}

// One timer per driver: a start while one runs restarts it.
UINT_PTR SDK_DRIVERC::StartKeepAliveTimer(UINT period, bool runNow) {
    if (m_Panel.m_KeepAliveTimerId != 0) {
        return RestartKeepAliveTimer(period, runNow);
    }
    if (runNow) {
        KeepAliveAction();
    }
    m_Panel.m_KeepAliveTimerId = SetTimer(nullptr, 0, period, KeepAliveTimerProc);
    return m_Panel.m_KeepAliveTimerId;
}

void SDK_DRIVERC::StopKeepAliveTimer() {
    if (m_Panel.m_KeepAliveTimerId != 0) {
        KillTimer(nullptr, m_Panel.m_KeepAliveTimerId);
        m_Panel.m_KeepAliveTimerId = 0;
    }
}

UINT_PTR SDK_DRIVERC::RestartKeepAliveTimer(UINT period, bool runNow) {
    StopKeepAliveTimer();
    return StartKeepAliveTimer(period, runNow);
}

// Nothing may leave the timer's call-back.
void SDK_DRIVERC::KeepAliveAction() {
    if (!IsStarted() || !IsScanThreadRunning()) {
        return;
    }
    try {
        TestUnitReady();
    } catch (...) {
    }
}
