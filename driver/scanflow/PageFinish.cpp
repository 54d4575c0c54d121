// The page finish (the page's end told to the application and its re-sampled side ended, the
// batch separation's new file moved on, the panel's stop key looked at, the page counted, the
// next page started on the scanner) and the page-loaded body (the first sheet's set-up before
// the scan thread starts, undone when it fails).
#include <windows.h>

#include <cstdlib>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* PageLoadedSource = "ScanPageLoaded";

}  // namespace

void SDK_DRIVERC::_ScanPageFinish(DWORD scanFlags) {
    WriteDriverLog("ScanPageFinish Start");
    LogImageArea("ScanPageFinish START");
    // While the scanner scans, every page ends its processing once, before anything below moves
    // the Window tag, the scanner or its state on: the side and the recognised direction go to
    // the application with the page, and a side the scanner re-samples is released. A page
    // that failed ends so too, but the application hears the page's own code: a failure of its
    // end is only logged.
    if (m_Commands.m_ScannerState.bScan) {
        if (m_ScanFlow.m_lLastScanError == 0) {
            FinishPageProcessing(true);
        } else {
            try {
                FinishPageProcessing(true);
            } catch (LONG code) {
                DriverLogPrintf("ScanPageFinish : the failed page's end gave %d",
                                static_cast<int>(code));
            }
        }
    }
    const bool lastWindow =
        m_Scan.m_iWindow == 0 || m_Scan.m_iWindow == WindowCountFront.GetLong(0);
    if (lastWindow && m_ScanSupport.m_ScannerSeparation.State() == ScannerSeparation::NextPage)
        m_ScanSupport.m_ScannerSeparation.SetThisPage();
    if (m_ScanSupport.m_NewFile == DriverScanSupport::NewFileNextPage ||
        m_ScanFlow.m_bBatchSepPending) {
        if (lastWindow) {
            m_ScanSupport.m_NewFile = DriverScanSupport::NewFileApplied;
            if (!IsScanDialogMode())
                Window.SetLong(0, 1);
        } else if (!IsScanDialogMode()) {
            Window.SetLong(0, m_Scan.m_iWindow + 1);
        }
        SDKDriverBaseC::ScanPageFinish(scanFlags);
        WriteDriverLog("ScanPageFinish End (m_NewFile is newfile_nextpage)");
        return;
    }
    if (!m_ScanFlow.m_bScanAheadMode) {
        try {
            CheckPanelStop(5);
        } catch (LONG) {
            // The panel's stop key never fails the page that was read.
        }
    }
    if (m_ScanFlow.m_lPagesAhead != 0)
        --m_ScanFlow.m_lPagesAhead;
    m_ScanFlow.m_dwBatchStartTick = 0;
    if (m_ScanFlow.m_lLastScanError == 0) {
        // With scan-ahead the scanner goes on with the next sheet once this sheet's last side
        // is read; without it the next batch loads its own sheet, so none is drawn in here
        // that the batch's end would unload again. An empty feeder is the next page's to
        // report: the page read here is complete.
        const bool sheetRead = !m_ScanSupport.m_bBackSide || !m_ScanSupport.m_bQor_Front;
        if (m_Commands.m_ScannerState.bScan && m_ScanFlow.m_bScanAheadMode && sheetRead) {
            try {
                SetPageProcessing(m_ScanSupport.m_bBackSide, true);
            } catch (LONG code) {
                if (code != PIX_ERR_NOPAGE)
                    throw;
                WriteDriverLog("ScanPageFinish : no next sheet");
                AllReset(0, ScannerStateMask::All);
            }
        }
        if (m_Commands.m_ScannerState.bScan) {
            m_Panel.m_ManualFeedPanelWait.Reset(true);
            const LONG window = std::abs(Window.GetLong(0));
            const bool sheetDone = window == WindowCountFront.GetLong(0) ||
                                   (m_ScanSupport.m_bBackSide && !IsReverseScanMismatch() &&
                                    window == WindowCountBack.GetLong(0));
            if (ManualFeedEx.GetLong(0) == ScanFlowPlace::ManualFeedButton &&
                DocumentPlace.GetLong(0) == ScanFlowPlace::Flatbed &&
                !m_ScanFlow.m_bReSamplingNotErase && sheetDone)
                AllReset(0, ScannerStateMask::All);
        }
        ++m_ScanFlow.m_lPagesInBatch;
    }
    SDKDriverBaseC::ScanPageFinish(scanFlags);
    LogImageArea("ScanPageFinish END");
    WriteDriverLog("ScanPageFinish End");
}

bool SDK_DRIVERC::_ScanPageLoaded(DWORD scanFlags) {
    DriverLogPrintf("_ScanPageLoaded START %d", static_cast<int>(scanFlags));
    LogImageArea("_ScanPageLoaded START");
    try {
        if (!m_Commands.m_ScannerState.bScan)
            ClearReSamplingState();
        m_ScanFlow.m_bTransferSetupValid = false;
        m_ScanFlow.m_lPagesInBatch = 0;
        m_ScanFlow.m_dwScanFlags = scanFlags;
        if (ManualFeedEx.GetLong(0) != ScanFlowPlace::ManualFeedButton &&
            DocumentPlace.GetLong(0) == ScanFlowPlace::Flatbed) {
            tovex::commands::LogThrowLine(PageLoadedSource, __LINE__, PIX_ERR_NOPAGE);
            throw static_cast<LONG>(PIX_ERR_NOPAGE);
        }
        m_ScanFlow.m_lDetectJobSepCode = DetectJobSep.GetLong(0);
        CheckMaxTimeNoPage(2);
        CreateScanPanel(0);
        if (!m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() &&
            !m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent())
            m_ScanFlow.m_lPagesAhead = ScanAheadMaxPages.GetLong(0);
        BuildBatchScanSize();
        DriverScanSupport::FirstCheckRecord& first = m_ScanSupport.m_FirstCheck;
        if (first.bSetByPageLoaded == 0 && first.bSetByBatchStart == 0) {
            first.bFirstWaitYES = 1;
            first.bManualFeedYES = 0;
            first.lPageCount = 1;
            first.lScanAhead = ScanAhead.GetLong(0);
            first.bPrescanDone = 0;
            first.bSetByPageLoaded = 1;
        }
        PageScanCommon(2);
    } catch (LONG code) {
        if (GetWriteLog() != 0)
            DriverLogPrintf("ScanPageLoaded throw %d", static_cast<int>(code));
        SetPanelCounter(0);
        SetPanelState(1, 0);
        SendSettingsToPanel(0, 4);
        try {
            InitializeScanner();
        } catch (LONG) {
            // The check's own failure is what the application hears.
        }
        m_ScanSupport.m_DirectionResult = DirectionResult{};
        ClearReSamplingState();
        if (code == PIX_ERR_CANCEL)
            m_Batch.m_bScanCancel = false;
        FreeBatchScanSize("ScanPageLoaded(226)");
        tovex::commands::LogThrowLine(PageLoadedSource, __LINE__, code);
        throw;
    }
    LogImageArea("_ScanPageLoaded END");
    WriteDriverLog("_ScanPageLoaded END");
    return true;
}
