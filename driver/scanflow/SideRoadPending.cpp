// The side road's steps as the main road calls them while cancel at the scan's end, batch
// separation, re-sampling, prescan, blank skip and multi-scan are off: each does what it does
// in that case, and a call that needs the feature logs "bad; called ..." and ends the batch with
// PIX_ERR_SOFTWARE until the side road's bodies come.
#include <windows.h>

#include <memory>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "imaging/params/CFilterParams.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

void SDK_DRIVERC::_ScanCancel(DWORD) {
    ScanCancelCommon();
}

void SDK_DRIVERC::_ScanStop(DWORD) {
    NotAvailable("SDK_DRIVERC::_ScanStop");
}

void SDK_DRIVERC::PatchCodeBatchPartitionProc() {
    if (m_ScanFlow.m_bBatchSepPending)
        NotAvailable("SDK_DRIVERC::PatchCodeBatchPartitionProc");
}

void SDK_DRIVERC::TwainExecBatchSep(LONG) {
    NotAvailable("SDK_DRIVERC::TwainExecBatchSep");
}

void SDK_DRIVERC::MeasureAheadonpagescanByScanPageStart() {
    if (m_Lifecycle.m_bTerminating)
        NotAvailable("SDK_DRIVERC::MeasureAheadonpagescanByScanPageStart");
}

void SDK_DRIVERC::MeasureAheadonpagescanByScanReadData() {
    if (m_Lifecycle.m_bTerminating)
        NotAvailable("SDK_DRIVERC::MeasureAheadonpagescanByScanReadData");
}

bool SDK_DRIVERC::IsReSamplingOn() {
    return m_Commands.m_ReSamplingState[0] != 0 && m_Commands.m_ReSamplingState[1] != 0;
}

void SDK_DRIVERC::ClearReSamplingState() {
    m_Commands.m_ReSamplingState = {};
}

bool SDK_DRIVERC::DecideReSampling(CFilterParams*) {
    const bool needsReSampling = RecognizeDirection.GetLong(0) != 0 || TagPreScan.GetLong(0) != 0 ||
                                 TagAutoSize.GetLong(0) != 0 || (TagReadPage.GetLong(0) & 4) != 0 ||
                                 WindowCountFront.GetLong(0) > 1 ||
                                 WindowCountBack.GetLong(0) > 1 ||
                                 (ScanType.GetLong(0) == 4 && !IsSameSettingsBothSides());
    if (needsReSampling)
        NotAvailable("SDK_DRIVERC::DecideReSampling");
    WriteDriverLog("ReSampling Off");
    return false;
}

void SDK_DRIVERC::ReSamplingStep(LONG step, CFilterParams*, LONG) {
    // Steps 400 and 800 are empty places of the page chain; the others work on a re-sampled page.
    if (step == 400 || step == 800)
        return;
    NotAvailable("SDK_DRIVERC::ReSamplingStep");
}

void SDK_DRIVERC::PreScanFunction(LONG code) {
    if (TagPreScan.GetLong(0) == 0)
        return;
    if (code == 2 && ScanType.GetLong(0) == 0 && (Feeder.GetLong(0) & 3) == 3)
        return;
    NotAvailable("SDK_DRIVERC::PreScanFunction");
}

void SDK_DRIVERC::BlankSkipFunction(LONG, CFilterParams*) {
    NotAvailable("SDK_DRIVERC::BlankSkipFunction");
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

void SDK_DRIVERC::ReScanExecute() {
    if (IsReSamplingOn())
        NotAvailable("SDK_DRIVERC::ReScanExecute (a re-scan)");
    const bool batch = ScanAhead.GetLong(0) == 1;
    WriteDriverLog(batch ? "Scan Ahead ON" : "Scan Ahead OFF");
    ScannerStateFlags& state = m_Commands.m_ScannerState;
    const bool front = m_ScanSupport.m_bQor_Front;
    const bool needStart = front ? !m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent()
                                 : !m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent();
    const bool parameterSet = state.IsSet(ScannerStateMask::ParameterSet);
    if (!parameterSet) {
        ScanReadPanel();
        if (m_Batch.m_bScanCancel)
            throw static_cast<LONG>(PIX_ERR_CANCEL);
        if (!state.IsSet(ScannerStateMask::StartParameterSet) && needStart) {
            const LONG ready = TestUnitReadyWithWait(0, 0);
            if (ready != 0)
                throw ready;
            ModeSelect();
            AllReset(ScannerStateMask::StartParameterSet, 0);
        }
    }
    if (state.bScan)
        return;
    if (m_Batch.m_bScanCancel)
        throw static_cast<LONG>(PIX_ERR_CANCEL);
    DefineScanMode(batch ? 1 : 0, 0, 0, 0, 0, 0);
    m_ScanFlow.m_bScanAheadMode = batch;
    if (m_Batch.m_bScanCancel)
        throw static_cast<LONG>(PIX_ERR_CANCEL);
    const bool duplex = m_ScanSupport.m_bBackSide;
    if (duplex || front)
        SetWindowValues(0, 1, 0, 0, 0, 0, 0, 0, 0);
    if (duplex || !front)
        SetWindowValues(1, 1, 0, 0, 0, 0, 0, 0, 0);
    AllReset(
        parameterSet ? ScannerStateMask::ReSamplingParameterSet : ScannerStateMask::ParameterSet,
        0);
    if (m_Batch.m_bScanCancel)
        throw static_cast<LONG>(PIX_ERR_CANCEL);
    SetPageProcessing(duplex, front);
}

void SDK_DRIVERC::ReScanSCSI_Scan(bool) {
    WriteDriverLog("Not Resampling Mode");
}

void SDK_DRIVERC::MultiScanMain(CFilterParams** filterParams, bool) {
    // A list that asks for no image of its own is freed, and the page goes on as it is.
    if (filterParams == nullptr || *filterParams == nullptr)
        return;
    if ((*filterParams)->GetCount() != 0)
        NotAvailable("SDK_DRIVERC::MultiScanMain");
    DriverLogPrintf("MultiScan : delete pFilterParams 0x%08x",
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(*filterParams)));
    delete *filterParams;
    *filterParams = nullptr;
}

void SDK_DRIVERC::ReScanDirectionNotice() {
    if (RecognizeDirection.GetLong(0) != 0)
        NotAvailable("SDK_DRIVERC::ReScanDirectionNotice");
}
