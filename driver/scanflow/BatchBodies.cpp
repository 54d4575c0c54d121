// The batch's start and finish: the per-batch copies, the settings file, the window table and
// the first check at the start, the first sheet's set-up; at the finish the batch state reset,
// the scanner brought back to its idle state (unless it keeps a page for the next batch), the
// batch separation's setting put back and the chute's state reported.
#include <windows.h>

#include <new>
#include <string>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "base/CheckedArithmetic.h"
#include "commands/CommandTrace.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"
#include "commands/CommandStatistics.h"
#include "helpers/CSectionLock.h"
#include "settings/profile/SetupProfileC.h"

namespace {

constexpr const char* BatchSource = "ScanBatch";
constexpr DWORD BatchSettingFileNameSize = 261;
constexpr LONG BatchEndChuteOpen = 2;
constexpr LONG BatchEndChuteClosed = 3;

}  // namespace

void SDK_DRIVERC::_ScanBatchStart(DWORD scanFlags) {
    WriteDriverLog("ScanBatchStart Start");
    m_Commands.m_lCompressionOfBatch = Compression.GetLong(0);
    ResetIfParametersChanged();
    const LONG nextPlace = m_Panel.m_ManualFeedPanelWait.SecondOwner();
    if (ManualFeedEx.GetLong(0) != 0 && nextPlace != PanelTimer::NoOwner)
        DocumentPlace.SetLong(0, nextPlace);
    char section[MAX_PATH] = {};
    GetDriverKeyName(section, sizeof section);
    if (SetupProfile().GetSetupProfileInt(section, "SaveSettings", 0) != 0) {
        char file[BatchSettingFileNameSize] = {};
        SetupProfile().GetSetupProfileString(section, "SettingFileName", "", file, sizeof file);
        if (file[0] != '\0')
            TagSaveFile(nullptr, file);
    }
    ClearCommandStatistics();
    if (!m_Commands.m_ScannerState.bScan)
        ClearReSamplingState();
    m_ScanFlow.m_bFrontBackSame = IsFrontBackModeSame();
    m_ScanFlow.m_bTransferSetupValid = false;
    m_ScanFlow.m_lPagesInBatch = 0;
    m_ScanFlow.m_dwScanFlags = scanFlags;
    FreeBatchScanSize("ScanBatchStart(61)");
    m_ScanFlow.m_dwBatchStartTick = GetTickCount();
    if (!m_Commands.m_ScannerState.bScan)
        ExchangePanelValue(0);
    m_ScanFlow.m_BackSideBrightness = BackSideBrightness{};
    CheckMaxTimeNoPage(1);
    CreateScanPanel(2);
    const bool held = m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() ||
                      m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent();
    if (!held)
        m_ScanFlow.m_lPagesAhead = ScanAheadMaxPages.GetLong(0);
    m_ScanFlow.m_lDetectJobSepCode = DetectJobSep.GetLong(0);
    BuildBatchScanSize();
    LogImageArea("ScanBatch Start");
    DriverScanSupport::FirstCheckRecord& first = m_ScanSupport.m_FirstCheck;
    if (first.bSetByPageLoaded == 0 && first.bSetByBatchStart == 0) {
        first.bSetByBatchStart = 1;
        first.bFirstWaitYES = 1;
        first.bManualFeedYES = 0;
        first.lPageCount = 1;
        first.lScanAhead = ScanAhead.GetLong(0);
        first.bPrescanDone = 0;
    }
    try {
        PageScanCommon(1);
    } catch (LONG code) {
        if (code == PIX_ERR_CANCEL)
            m_Batch.m_bScanCancel = false;
        tovex::commands::LogThrowLine(BatchSource, __LINE__, code);
        throw;
    }
    WriteDriverLog("ScanBatchStart END");
}

void SDK_DRIVERC::BuildBatchScanSize() {
    if (m_ScanFlow.m_lpBatchScanSize)
        return;
    const LONG front = WindowCountFront.GetLong(0);
    const LONG back = WindowCountBack.GetLong(0);
    const std::optional<LONG> rows = tovex::base::TryAdd<LONG>(front, back);
    if (!rows || front < 0 || back < 0 || *rows <= 0) {
        tovex::commands::LogThrowLine(BatchSource, __LINE__, PIX_ERR_PARAM);
        throw static_cast<LONG>(PIX_ERR_PARAM);
    }
    std::unique_ptr<BatchScanSizeRow[]> table(new (std::nothrow)
                                                  BatchScanSizeRow[static_cast<size_t>(*rows)]);
    if (!table) {
        tovex::commands::LogThrowLine(BatchSource, __LINE__, PIX_ERR_NOMEM);
        throw static_cast<LONG>(PIX_ERR_NOMEM);
    }
    m_ScanFlow.m_lRotationPageOfBatch = TagRotationPage.GetLong(0);
    const LONG current = Window.GetLong(0);
    try {
        for (LONG row = 1; row <= *rows; ++row) {
            Window.SetLong(0, row <= front ? row : front - row);
            BatchScanSizeRow& entry = table[static_cast<size_t>(row - 1)];
            entry.XPositionInch = XPositionInch.GetRational(0);
            entry.YPositionInch = YPositionInch.GetRational(0);
            entry.ImageWidthInch = ImageWidthInch.GetRational(0);
            entry.ImageLengthInch = ImageLengthInch.GetRational(0);
            entry.XResolution = XResolution.GetRational(0);
            entry.YResolution = YResolution.GetRational(0);
        }
    } catch (LONG) {
        Window.SetLong(0, current);
        throw;
    }
    Window.SetLong(0, current);
    m_ScanFlow.m_lpBatchScanSize = std::move(table);
    m_ScanFlow.m_lBatchScanSizeRows = *rows;
}

void SDK_DRIVERC::FreeBatchScanSize(const char* where) {
    if (!m_ScanFlow.m_lpBatchScanSize)
        return;
    DriverLogPrintf(
        "%s : delete m_lpBatchScanSize 0x%08x", where,
        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(m_ScanFlow.m_lpBatchScanSize.get())));
    m_ScanFlow.m_lpBatchScanSize.reset();
    m_ScanFlow.m_lBatchScanSizeRows = 0;
}

void SDK_DRIVERC::ResetBatchState() {
    m_ScanFlow.m_bTransferSetupValid = false;
    if (!m_Commands.m_ScannerState.bScan)
        ClearReSamplingState();
    m_ScanArea.m_HardPaperSizeDetect = {};
}

void SDK_DRIVERC::_ScanBatchFinish(DWORD scanFlags) {
    WriteDriverLog("ScanBatchFinish Start");
    const bool wasFinishing = m_ScanFlow.m_bScanBatchFinish.exchange(true);
    struct FinishFlag {
        std::atomic<bool>& flag;
        bool before;
        ~FinishFlag() { flag = before; }
    } restore{m_ScanFlow.m_bScanBatchFinish, wasFinishing};
    CSectionLock stopLock(&m_Lifecycle.m_csScanState);
    LogImageArea("ScanBatchFinish START");
    m_ScanFlow.m_bFrontBackSame = false;
    ResetBatchState();
    m_ScanFlow.m_bPagePrepared = false;
    DriverLogPrintf("ScanBatchFinish Start Time = %d", static_cast<int>(GetTickCount()));
    const bool keepPage = m_ScanFlow.m_bReSamplingNotErase;
    // The scanner state stays for a sheet whose back page is still to come; a one-sided batch
    // never asks for the back that blank skip reads.
    if (!keepPage && (m_ScanFlow.m_bScanAheadMode || !m_ScanSupport.m_bBackSide ||
                      !IsReverseScanMismatch() || IsUnaskedBackSide())) {
        AllReset(0, ScannerStateMask::All);
        ClearReSamplingState();
    }
    m_ScanSupport.m_FirstCheck.Clear();
    FreeBatchScanSize("ScanBatchFinish(102)");
    if (!keepPage)
        m_ScanSupport.m_DirectionResult = DirectionResult{};
    if (m_ScanFlow.m_bScanAheadMode || !keepPage) {
        SetPanelCounter(0);
        const bool keepsWindow = m_ScanSupport.m_bBackSide && !m_Commands.m_bBatchMode &&
                                 (TagReadPage.GetLong(0) & 4) != 0 && IsReverseScanMismatch() &&
                                 !IsUnaskedBackSide();
        if (!keepsWindow) {
            try {
                InitializeScanner();
            } catch (LONG code) {
                DriverLogPrintf("InitializeScanner throw %d and ScanBatchFinish catch it",
                                static_cast<int>(code));
            }
        }
        if (m_ScanFlow.m_bEraseAtBatchFinish.exchange(false)) {
            DataErase(0, 1, 1);
            ClearPageImageBuffers(true, true);
        }
        SetPanelState(1, 0);
        SendSettingsToPanel(0, 4);
        if (m_ScanFlow.m_lLastScanError == PIX_ERR_NOPAGE) {
            PanelReadRecord record{};
            GetReadPanel(&record);
            ClearPanelKeyLatches();
            m_Batch.m_bScanStop = false;
        } else if (m_ScanFlow.m_lLastScanError != 0 &&
                   m_ScanFlow.m_lLastScanError != PIX_ERR_CANCEL) {
            m_ScanFlow.m_bStopKeyOwedToError = true;
        }
        WriteDriverLog("m_NoPageTimer.ClearTimer()");
        m_ScanSupport.m_NoPageTimer.Reset(true);
        WriteDriverLog("m_ManualFeedPanelWait.ClearTimer()");
        m_Panel.m_ManualFeedPanelWait.Reset(true);
        SDKDriverBaseC::ScanBatchFinish(scanFlags);
        if (m_Lifecycle.m_hEndEvent != nullptr && m_Lifecycle.m_bTerminating)
            SetEvent(m_Lifecycle.m_hEndEvent);
        DriverLogPrintf("ScanBatchFinish End Time = %d", static_cast<int>(GetTickCount()));
        LogImageArea("ScanBatchFinish END");
        // A page kept for the next batch keeps the separation's setting also under scan-ahead.
        if (!keepPage) {
            DetectJobSep.SetLong(0, m_ScanFlow.m_lDetectJobSepOfBatch);
            QueuePutBuffer(&ScanQueue(), new SDKMsgTagLongC(IsisTag::DetectJobSep,
                                                            m_ScanFlow.m_lDetectJobSepOfBatch));
            m_ScanFlow.m_lDetectJobSepOfBatch = 0;
        }
        BizChuteStatus.SetLong(0, CheckBizChuteOpened() ? BatchEndChuteOpen : BatchEndChuteClosed);
        WriteDriverLog("ScanBatchFinish End");
        return;
    }
    SDKDriverBaseC::ScanBatchFinish(scanFlags);
    WriteDriverLog("ScanBatchFinish End (m_bReSamplingNotErase is true)");
}
