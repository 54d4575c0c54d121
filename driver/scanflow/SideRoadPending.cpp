// The side road's steps the main road calls, built as they are while the re-scan is off: each
// does what it does in that case, and a call that needs the feature logs "bad; called ..." and
// ends the batch with PIX_ERR_SOFTWARE until its body comes.
#include <windows.h>

#include <memory>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "imaging/params/CFilterParams.h"
#include "interface/IsisTagNumbers.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

bool SDK_DRIVERC::IsReSamplingOn() {
    return m_Commands.m_ReSamplingState[0] != 0 && m_Commands.m_ReSamplingState[1] != 0;
}

void SDK_DRIVERC::ClearReSamplingState() {
    m_Commands.m_ReSamplingState = {};
}

void SDK_DRIVERC::FlatbedPaperCheck(LONG code) {
    if ((TagReadPage.GetLong(0) & 4) != 0 ||
        m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() ||
        m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent())
        return;
    if (code == 2 && DocumentPlace.GetLong(0) == ScanFlowPlace::Flatbed) {
        WriteDriverLog("Paper Check -> FlatBed Paper");
        return;
    }
    if (DocumentPlace.GetLong(0) == 0 && IsScanDialogMode())
        NotAvailable("SDK_DRIVERC::FlatbedPaperCheck (the scan dialog's flatbed retry)");
    const ScannerStateFlags& state = m_Commands.m_ScannerState;
    // The sheet of the page is loaded once; a scanning scanner feeds the next by itself.
    if (m_ScanSupport.m_bQor_Front && !state.bScan && !m_ScanFlow.m_bPageFed)
        FeedPaper(false);
    if (code == 3 && !state.IsSet(ScannerStateMask::ParameterSet) && !state.bScan)
        ReScanExecute();
}
