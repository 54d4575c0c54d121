// The driver's end: the answer to the close message. What exists of the object's open state is
// given back: the open count (once, and only for an object whose open succeeded), the run-time
// language the open found, the framework's end and the buffered pages.
#include "entry/IsisRuntime.h"
#include "logs/DriverLog.h"
#include "object/DriverLibrary.h"
#include "object/SDK_DRIVERC.h"
#include "panel/QorPanelC.h"

void SDK_DRIVERC::EndDriver() {
    WriteDriverLog("EndDriver Start");
    if (m_bCountedOpen) {
        m_bCountedOpen = false;
        --g_nOpenDrivers;
    }
    // No panel call-back runs from here on.
    if (m_pQorPanel != nullptr) {
        m_pQorPanel->LockNotificationMessage();
    }
    if (m_wSavedLanguage != 0 && IsisRuntime::CurrentLanguage() != m_wSavedLanguage) {
        IsisRuntime::SetLanguage(m_wSavedLanguage);
    }
    SDKDeviceDriverC::EndDriver();
    if (m_lpExtendedTags != nullptr) {
        DriverLogPrintf("EndDriver(95) : delete [] m_lpExtendedTags 0x%08x",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(m_lpExtendedTags)));
        delete[] m_lpExtendedTags;
        m_lpExtendedTags = nullptr;
    }
    m_lExtendedTagCount = 0;
    m_lExtendedTagCapacity = 0;
    DeleteScanPanelObject();
    m_pPageFrontImageBuffer.Clear();
    m_pPageBackImageBuffer.Clear();
    WriteDriverLog("EndDriver End");
}

void SDK_DRIVERC::DeleteScanPanelObject() {
    if (m_ScanPanel != nullptr) {
        DriverLogPrintf("EndDriver(103) : delete m_pQorPanel 0x%08x",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(m_ScanPanel.get())));
        m_ScanPanel.reset();
    }
    m_pQorPanel = nullptr;
}
