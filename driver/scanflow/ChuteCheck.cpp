// Whether the business-card chute is open: asked of a started driver's scanner only. Beside it
// the start-page panel read, which takes over the settings changed on the scan panel.
#include "scanflow/ChuteCheck.h"

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "panel/QorPanelC.h"

bool SDK_DRIVERC::CheckBizChuteOpened() {
    WriteDriverLog("SDK_DRIVERC::CheckBizChuteOpened Start");
    // Before the start nothing is sent: the answer is "closed", never a buffer left unfilled.
    if (!IsStarted())
        return false;
    ChuteCheck::ReadCDB cdb;
    ChuteCheck::ReadCDBData data;
    cdb.TransferLength().SetTriple(static_cast<DWORD>(data.GetSize()));
    ExecuteReadData(&cdb, &data, 0);
    const bool open = data.BizChute().GetBits() != 0;
    WriteDriverLog(open ? "BizChute opened" : "BizChute closed");
    WriteDriverLog("SDK_DRIVERC::CheckBizChuteOpened End");
    return open;
}

void SDK_DRIVERC::_ScanReadPanel() {
    WriteDriverLog("ScanReadPanel Start");
    if (m_Panel.m_bPanelSettingsChanged.exchange(false) && m_Panel.m_pQorPanel != nullptr)
        m_Panel.m_pQorPanel->ReceiveAllSettings();
    WriteDriverLog("ScanReadPanel End");
}
