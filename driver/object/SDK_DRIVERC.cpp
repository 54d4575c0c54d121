// The maker's driver class: its construction, destruction and capability reads. The opening and
// end are in NewDriver.cpp and EndDriver.cpp, the device matching in DeviceMatch.cpp; the
// settings operations are in settings/ (window-wide access, the window swap, the brightness
// copies and the tag names).
#include "object/SDK_DRIVERC.h"

#include "capabilities/SDKPropertyTableC.h"
#include "files/LoadSharedLibrary.h"
#include "logs/DriverLog.h"
#include "object/lifecycle/DriverLibrary.h"
#include "object/lifecycle/DriverList.h"
#include "panel/QorPanelC.h"

namespace {
// The name of the application's threads in the driver log: eight characters.
constexpr const char* ApplicationThreadName = "APPLI   ";
constexpr const char* ControlLibrary = "qorctrl.dll";
}  // namespace

// Here, where the scan panel's class is complete.
DriverPanelState::DriverPanelState(SDK_DRIVERC& driver) : m_PanelLink(driver) {}
DriverPanelState::~DriverPanelState() = default;

// The tag members and the member objects are built by their default member initialisers, in
// declaration order, each tag registering itself; a member that fails unwinds the ones built
// before it. The body names the thread, installs the crash handler when asked, lists the object
// and holds the control library loaded.
SDK_DRIVERC::SDK_DRIVERC() {
    SetLogThreadName(ApplicationThreadName);
    InstallExceptionHandler();
    m_Messages.m_hFilterThreadDone = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    g_DriverList.Append(this);
    m_Libraries.m_hQorCtrl = LoadSharedLibrary(ControlLibrary, nullptr, 0);
}

// The object leaves the list first; then the members go in the reverse order of their
// declaration: the other members first, then the tag members from the last to the first. The
// tag list keeps its entries until the driver base frees it.
SDK_DRIVERC::~SDK_DRIVERC() {
    g_DriverList.Remove(this);
    // A started driver deleted without its end still gives the scanner back and leaves no
    // thread or timer that could reach it.
    StopKeepAliveTimer();
    StopStiThread();
    ReleaseBusyMutexes();
    // ... and no longer counts among the open drivers, or every later start in the process
    // would think another driver open and take no busy mutex.
    if (m_Lifecycle.m_bCountedOpen) {
        m_Lifecycle.m_bCountedOpen = false;
        --g_nOpenDrivers;
    }
    m_Panel.m_ScanPanel.reset();
    // The correction data a scan read or loaded after the last end.
    SDK_DRIVERC::FreeShadingData(&m_ScanSupport.m_ShadingData);
    SDK_DRIVERC::FreeGammaColorData(&m_ScanSupport.m_GammaColorDataFront);
    SDK_DRIVERC::FreeGammaColorData(&m_ScanSupport.m_GammaColorDataBack);
    if (m_Libraries.m_hQorCtrl != nullptr) {
        FreeLibrary(m_Libraries.m_hQorCtrl);
        m_Libraries.m_hQorCtrl = nullptr;
    }
    if (m_Messages.m_hFilterThreadDone != nullptr) {
        CloseHandle(m_Messages.m_hFilterThreadDone);
        m_Messages.m_hFilterThreadDone = nullptr;
    }
    ClearLogThreadName();
}

const StiDeviceEntry* SDK_DRIVERC::GetStiDeviceList() {
    return nullptr;
}
