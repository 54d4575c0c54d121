// The panel-feeding wait: with the scan panel waiting for the operator, the page flow loops until
// a Start or a Stop comes from the panel window, the scanner's keys or the paper sensor, and then
// feeds the first sheet, notes a separation or withdraws the start.
#include "IsisErrorCodes.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "panel/QorPanelC.h"

namespace {

constexpr LONG StartEvent = 0x10000;
constexpr LONG StopEvent = 0x20000;
constexpr LONG SeparationEvent = 0x40000;
constexpr LONG AnyEvent = StartEvent | StopEvent | SeparationEvent;
constexpr LONG WaitingState = 4;
constexpr LONG ShowWaiting = 8;
constexpr LONG ShowHidden = 0;
// The panel feature that hides the panel after the wait.
constexpr DWORD HidePanelAfterWait = 0x20;
constexpr LONG FlatbedPlace = 1;
constexpr LONG AutomaticPlace = 0;
// The next-document-place word after the wait's feed.
constexpr LONG NoPaperAtFeed = 1;
constexpr LONG Fed = 2;

using TwainYield = LONG(WINAPI*)();

}  // namespace

bool SDK_DRIVERC::IsPanelWaitEnding() const {
    return IsTerminating() || m_Messages.m_bFilterThreadFailed.load();
}

LONG SDK_DRIVERC::PanelFeedingWait(PanelWaitCheck check, DWORD state, DWORD interval) {
    QorPanelC* panel = m_Panel.m_pQorPanel;
    if (panel == nullptr)
        return StopEvent;
    if (IsScanCancelled() || IsScanStopped()) {
        ClearScanRequests();
        return StopEvent;
    }
    // The first panel-type choice keeps the panel out of sight during the wait.
    if (!m_Caps.m_bPanelTypeChoices[0] && PanelMode.GetLong(0) != 0) {
        panel->ShowPanel(ShowWaiting);
        if (HWND window = panel->GetPanelWindow()) {
            SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        }
    }
    SetPanelState(WaitingState, 0);
    m_Panel.m_nSeparationCause = 0;
    SetPanelFeedingWait(true);
    LONG flags = panel->WaitButton(check, state, interval);
    SetPanelFeedingWait(false);
    if (flags == -1) {
        // No window and no windowless wait: nothing came, and nothing is fed.
        WriteDriverLog("PanelFeedingWait: the panel cannot wait");
        flags = StopEvent;
    }
    flags &= AnyEvent;
    if ((m_Caps.m_dwPanelOptions & HidePanelAfterWait) != 0)
        panel->ShowPanel(ShowHidden);
    if ((flags & StartEvent) != 0) {
        SetPanelState(static_cast<LONG>(state), 0);
        if (TagBatchPartition.GetLong(0) != 0 && DetectJobSep.GetLong(0) != 0) {
            CheckPanelSeparation(&flags);
        } else if ((flags & SeparationEvent) != 0) {
            m_ScanSupport.m_ScannerSeparation.SetThisPage();
        }
        const LONG place = DocumentPlace.GetLong(0);
        if (place != FlatbedPlace) {
            try {
                ObjectPosition(1);
                m_Panel.m_ManualFeedPanelWait.SetSecondOwner(Fed);
            } catch (LONG code) {
                if (code != PIX_ERR_NOPAGE) {
                    DriverLogPrintf("PanelFeedingWait: OBJECT POSITION failed (%d)",
                                    static_cast<int>(code));
                } else if (place == AutomaticPlace ||
                           m_ScanSupport.m_lDocumentPlaceAtStart.load() == AutomaticPlace) {
                    m_Panel.m_ManualFeedPanelWait.SetSecondOwner(NoPaperAtFeed);
                    m_ScanSupport.m_FirstCheck.bFirstWaitYES = 0;
                    m_ScanSupport.m_FirstCheck.bManualFeedYES = 0;
                } else {
                    // No sheet at the chosen place: the start is withdrawn.
                    flags &= ~StartEvent;
                    m_Panel.m_nSeparationCause = 0;
                    m_ScanSupport.m_ScannerSeparation.SetNone();
                    m_ScanSupport.m_NewFile = DriverScanSupport::NoNewFile;
                }
            }
        }
    } else {
        m_ScanSupport.m_ScannerSeparation.SetNone();
    }
    if ((flags & StopEvent) != 0)
        ClearScanRequests();
    return flags;
}

DWORD SDK_DRIVERC::PanelStartCheck(PanelDriver* link) {
    // Only a driver's own panel link names a driver to ask.
    auto* own = dynamic_cast<DriverPanelLink*>(link);
    if (own == nullptr)
        return StopEvent;
    SDK_DRIVERC& driver = own->Driver();
    if (driver.IsPanelWaitEnding())
        return StopEvent;
    if (!driver.IsPanelFeedingWait()) {
        // An address, never a 32-bit value taken for one.
        const LONG_PTR yield = driver.TwainYieldProc.GetPointerValue();
        if (yield != 0 && reinterpret_cast<TwainYield>(yield)() != 0)
            return StopEvent;
    }
    return static_cast<DWORD>(driver.WaitStartStep());
}
