// RESCAN and DISCARD of a side's kept page, sent only while re-sampling is on for the page:
// outside it both answer 0 and send nothing. Each counts per side: RESCAN adds one to the side's
// re-sampling counter, DISCARD clears it and counts the page as scanned.
#include "scanflow/ReScanCommands.h"

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The state flags: the kept page is being re-sent (set by RESCAN); what DISCARD clears with it
// (the re-scan's parameters, the multi-scan and blank-skip steps done).
constexpr WORD ReSamplingScanFlag = 0x100;
constexpr WORD DiscardClearMask = 0x3300;

}  // namespace

LONG SDK_DRIVERC::ReScanSCSI_Scan(bool front) {
    WriteDriverLog("ReScanSCSI_Scan Start");
    if (!ReSamplingState::IsOn(m_Commands.m_ReSamplingState)) {
        WriteDriverLog("Not Resampling Mode");
        return 0;
    }
    try {
        ReScanCommands::RescanCDB cdb;
        ReScanCommands::RescanData data;
        data.Side().SetByte(front ? 0 : 1);
        ExecuteWriteData(&cdb, &data, 1);
        AllReset(ReSamplingScanFlag, 0);
    } catch (LONG) {
        m_Panel.m_ManualFeedPanelWait.Reset(false);
        throw;
    }
    if (front) {
        WriteDriverLog("Re Sampling Front Counter Count Up");
        ++m_Commands.m_lReSamplingFrontCounter;
    } else {
        WriteDriverLog("Re Sampling Back Counter Count Up");
        ++m_Commands.m_lReSamplingBackCounter;
    }
    WriteDriverLog("ReScanSCSI_Scan End");
    return 0;
}

// `side` is FrontSide or BackSide, as the page end names them. A failing DISCARD passes out with
// the counter untouched.
void SDK_DRIVERC::ReSamplingEnd(LONG side) {
    const bool front = side == FrontSide;
    WriteDriverLog("ReSamplingEnd Start");
    if (!ReSamplingState::IsOn(m_Commands.m_ReSamplingState)) {
        WriteDriverLog("Not Resampling Mode");
        return;
    }
    ReScanCommands::DiscardCDB cdb;
    ReScanCommands::DiscardCDBData data;
    data.Side().SetByte(front ? 0 : 1);
    ExecuteWriteData(&cdb, &data, 1);
    if (front) {
        WriteDriverLog("ReSampling Front Counter Clear");
        m_Commands.m_lReSamplingFrontCounter = 0;
    } else {
        WriteDriverLog("ReSampling Back Counter Clear");
        m_Commands.m_lReSamplingBackCounter = 0;
    }
    AllReset(0, DiscardClearMask);
    CountUpScannedPages(true, true);
    WriteDriverLog("ReSamplingEnd End");
}
