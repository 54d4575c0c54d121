// The Tovex's scan panel state over the panel binding (state word, state with its display
// notice, counter, message), the feeding wait with the Start lamp lit, and the feed that waits
// for the operator when no sheet could be loaded.
#include "logs/DriverLog.h"
#include "model/OperationPanel.h"
#include "model/SDK_VobC.h"
#include "panel/QorPanelC.h"

namespace {

// FeedPaper's wait: the state after a start and the pass interval.
constexpr DWORD FeedStateAfterStart = 2;
constexpr DWORD FeedWaitInterval = 100;

}  // namespace

LONG SDK_VobC::GetScanPanelState(LONG mask) {
    QorPanelC* panel = m_Panel.m_pQorPanel;
    return panel != nullptr ? static_cast<LONG>(panel->GetPanelState(static_cast<DWORD>(mask))) : 0;
}

void SDK_VobC::SetPanelState(LONG state, LONG flag) {
    QorPanelC* panel = m_Panel.m_pQorPanel;
    if (panel == nullptr)
        return;
    if (GetPanelWindowHandle() != nullptr)
        ShowDisplayNotice(state);
    DriverLogPrintf("SetPanelState(0x%08x)", static_cast<unsigned>(state));
    panel->SetPanelState(static_cast<DWORD>(state), flag != 0 ? TRUE : FALSE);
}

void SDK_VobC::SetPanelCounter(LONG count) {
    if (QorPanelC* panel = m_Panel.m_pQorPanel)
        panel->SetPanelCounter(count);
}

void SDK_VobC::SetPanelMessage(LONG value) {
    if (QorPanelC* panel = m_Panel.m_pQorPanel)
        panel->SetPanelMessage(value);
}

void SDK_VobC::SetPanelFeedingWait(bool waiting) {
    m_Vob.m_bPanelFeedingWait = waiting;
}

bool SDK_VobC::IsPanelFeedingWait() {
    return m_Vob.m_bPanelFeedingWait.load();
}

LONG SDK_VobC::PanelFeedingWait(PanelWaitCheck check, DWORD state, DWORD interval) {
    // The lamp is given back also when the check throws.
    StartLedGuard lamp(*this, 1);
    return SDK_DRIVERC::PanelFeedingWait(check, state, interval);
}

LONG SDK_VobC::FeedPaper(bool waitOnPanel) {
    if (DocumentPlace.GetLong(0) == 1)
        return 0;
    try {
        ObjectPosition(1);
        m_ScanFlow.m_bPageFed = true;
        if ((ScanSide.GetLong(0) & 0x20) != 0)
            DocumentPlace.SetLong(0, 2);
        // A simulated scanner feeds by hand only while Ctrl is held down.
        if (IsSimulated() && ManualFeedEx.GetLong(0) != 0 &&
            (GetAsyncKeyState(VK_CONTROL) & 0x8000) == 0)
            throw PIX_ERR_NOPAGE;
    } catch (LONG) {
        if (!waitOnPanel || ManualFeedEx.GetLong(0) == 0 || m_Panel.m_pQorPanel == nullptr)
            throw;
        LONG notice = DetectJobSep.GetLong(0) != 0 && TagBatchPartition.GetLong(0) == 2 ? 1 : 0;
        if (IsScanDialogMode() && m_ScanFlow.m_lPagesAhead == 1)
            notice = 0;
        SetPanelMessage(notice);
        const LONG flags =
            PanelFeedingWait(&SDK_DRIVERC::PanelStartCheck, FeedStateAfterStart, FeedWaitInterval);
        SetPanelMessage(0);
        if ((flags & PanelStopEvent) != 0)
            throw PIX_ERR_NOPAGE;
    }
    return 0;
}
