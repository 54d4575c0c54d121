// The panel wait timer.
#include "settings/behaviours/PanelTimer.h"

void PanelTimer::Set(LONG owner, LONG context) {
    const DWORD now = GetTickCount();
    m_lOwner = owner;
    m_lContext = context;
    m_dwDeadline = now + m_dwPeriod;
    // A wrapped sum lands below now: 4294900000 plus 150000 gives 82704, so the timer does not
    // start.
    m_bRunning = m_dwDeadline >= now;
}

bool PanelTimer::IsWaiting() {
    if (m_bRunning && GetTickCount() < m_dwDeadline) {
        return true;
    }
    // Expiry clears owner and context here, so a caller needing them reads them first.
    Reset(false);
    return false;
}

void PanelTimer::Reset(bool secondOwnerToo) {
    m_lOwner = NoOwner;
    if (secondOwnerToo) {
        m_lSecondOwner = NoOwner;
    }
    m_dwDeadline = 0;
    m_bRunning = false;
    m_lContext = 0;
}
