// The driver's end: the answer to the close message, also for a driver that was opened but
// never started. It first keeps new work away (the terminating flag, the cancel request, the
// panel's call-backs refused), then waits for the driver's threads, then gives the scanner back
// (the busy mutexes, the virtual scanner, the still-image thread) and last frees the members.
#include "runtime/IsisRuntime.h"
#include "logs/DriverLog.h"
#include "object/lifecycle/DriverLibrary.h"
#include "object/SDK_DRIVERC.h"
#include "panel/QorPanelC.h"

namespace {

unsigned AddressText(const void* address) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(address));
}

}  // namespace

void SDK_DRIVERC::EndDriver() {
    WriteDriverLog("EndDriver Start");
    // A failing page unlock must not keep the scanner from being given back: the end goes on
    // and passes the failure on at its close.
    LONG unlockError = 0;
    try {
        QorDeviceUnlock();
    } catch (LONG code) {
        DriverLogPrintf("EndDriver: QorDeviceUnlock throw %d", static_cast<int>(code));
        unlockError = code;
    }
    if (m_Lifecycle.m_bCountedOpen) {
        m_Lifecycle.m_bCountedOpen = false;
        --g_nOpenDrivers;
    }
    m_Lifecycle.m_hEndEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_Lifecycle.m_bTerminating = true;
    if (IsScanThreadRunning()) {
        SetScanCancel();
    }
    EndDriverScanWaitProc();
    // No panel call-back runs from here on.
    if (m_Panel.m_pQorPanel != nullptr) {
        m_Panel.m_pQorPanel->LockNotificationMessage();
    }
    if (m_Lifecycle.m_hEndEvent != nullptr) {
        CloseHandle(m_Lifecycle.m_hEndEvent);
        m_Lifecycle.m_hEndEvent = nullptr;
    }
    StopKeepAliveTimer();
    WriteDriverLog("EndDriver(36) : ");
    KillTimer(nullptr, 0);
    WriteDriverLog("EndDriver(47) : ");
    WriteDriverLog("EndDriver(51) : ");
    WriteDriverLog("EndDriver(53) : ");
    ReleaseBusyMutexes();
    if (m_Lifecycle.m_wSavedLanguage != 0 &&
        IsisRuntime::CurrentLanguage() != m_Lifecycle.m_wSavedLanguage) {
        IsisRuntime::SetLanguage(m_Lifecycle.m_wSavedLanguage);
    }
    if (IsStarted() && IsDevicePrepared()) {
        ResetPanelValues();
    }
    WriteDriverLog("EndDriver(78) : ");
    CloseVirtualScanner();
    SDKDeviceDriverC::EndDriver();
    if (m_Lifecycle.m_lpExtendedTags != nullptr) {
        DriverLogPrintf("EndDriver(95) : delete [] m_lpExtendedTags 0x%08x",
                        AddressText(m_Lifecycle.m_lpExtendedTags));
        delete[] m_Lifecycle.m_lpExtendedTags;
        m_Lifecycle.m_lpExtendedTags = nullptr;
    }
    m_Lifecycle.m_lExtendedTagCount = 0;
    m_Lifecycle.m_lExtendedTagCapacity = 0;
    DestroyScanPanel();
    DeleteScanPanelObject();
    StopStiThread();
    FreeShadingData(&m_ScanSupport.m_ShadingData);
    FreeGammaColorData(&m_ScanSupport.m_GammaColorDataFront);
    FreeGammaColorData(&m_ScanSupport.m_GammaColorDataBack);
    WriteDriverLog("EndDriver(143) : ");
    m_ScanSupport.m_pPageFrontImageBuffer.Clear();
    m_ScanSupport.m_pPageBackImageBuffer.Clear();
    WriteDriverLog("EndDriver(145) : ");
    if (m_Lifecycle.m_lpregGeneral != nullptr) {
        DriverLogPrintf("EndDriver(147) : delete m_lpregGeneral 0x%08x",
                        AddressText(m_Lifecycle.m_lpregGeneral.get()));
        m_Lifecycle.m_lpregGeneral.reset();
    }
    NotifyOneTouch(1);
    m_Lifecycle.m_bTerminating = false;
    WriteDriverLog("EndDriver End");
    if (unlockError != 0) {
        throw unlockError;
    }
}

// A lost scanner must not keep the driver from closing: failures here are dropped.
void SDK_DRIVERC::ResetPanelValues() {
    try {
        SetLongAllWindows(&NotSeparateButton, 0, NotSeparateButton.GetLongDefault(0), AllWindows);
    } catch (LONG) {
    }
    try {
        ExchangePanelValue(0);
    } catch (LONG) {
    }
}

void SDK_DRIVERC::DeleteScanPanelObject() {
    if (m_Panel.m_ScanPanel != nullptr) {
        DriverLogPrintf("EndDriver(103) : delete m_pQorPanel 0x%08x",
                        AddressText(m_Panel.m_ScanPanel.get()));
        m_Panel.m_ScanPanel.reset();
    }
    m_Panel.m_pQorPanel = nullptr;
}
