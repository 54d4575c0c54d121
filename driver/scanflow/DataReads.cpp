// The data reads of a page: a held page replayed from its page buffer, or one read round
// against the scanner put onto the scan queue as a data message; the end of the page is
// PIX_ERR_ENDZONE. Also the scanner-state flags' reset by masks, the sides' split of a sheet's
// data and the page end's bookkeeping.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "commands/CommandTrace.h"
#include "commands/SenseAnalysis.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* ReadDataSource = "ScanReadData";
constexpr DWORD ReadBlockBytes = 1048576;
constexpr LONG UncompressedReadTransfer = 0;

}  // namespace

void SDK_DRIVERC::AllReset(WORD setMask, WORD clearMask) {
    if (clearMask == ScannerStateMask::All)
        WriteDriverLog("****AllReset State****");
    ScannerStateFlags& state = m_Commands.m_ScannerState;
    if ((setMask & ScannerStateMask::Scan) != 0)
        state.bScan = true;
    state.wFlags.fetch_or(static_cast<WORD>(setMask & ~ScannerStateMask::Scan));
    if ((clearMask & ScannerStateMask::Scan) != 0) {
        state.bScan = false;
        m_ScanSupport.m_PageProcessRecord = {};
        m_ScanFlow.m_bPageFed = false;
    }
    state.wFlags.fetch_and(static_cast<WORD>(~clearMask));
}

SDKMsgDataBaseC* SDK_DRIVERC::AllocateReadBlock(LONG* error) {
    SDKMsgDataVarC* block = SDKMsgDataVarC::Create(ReadBlockBytes);
    if (block == nullptr) {
        if (error == nullptr) {
            tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_NOMEM);
            throw static_cast<LONG>(PIX_ERR_NOMEM);
        }
        *error = PIX_ERR_NOMEM;
    }
    return block;
}

void SDK_DRIVERC::ComputeTransferSetup(DWORD capacity) {
    const TranStatus status = ReadTransferByteCalc(capacity, 0, 0, 1, 0, 0);
    m_ScanFlow.m_TransferSetup.dwTransferBytes = status.dwTranByteCount;
    m_ScanFlow.m_TransferSetup.dwUnit =
        status.lLineBytes > 0 ? static_cast<DWORD>(status.lLineBytes) : 1;
    m_ScanFlow.m_bTransferSetupValid = true;
}

void SDK_DRIVERC::_ScanReadData(SDKMsgC** message, DWORD scanFlags) {
    WriteDriverLog("ScanReadData START");
    LogImageArea("ScanReadData START");
    m_ScanFlow.m_dwScanFlags = scanFlags;
    if (IsScanDialogMode() && !m_ScanFlow.m_bTwainBatchSepSaved &&
        m_ScanFlow.m_bTwainExecBatchSep) {
        try {
            TwainExecBatchSep(1);
        } catch (LONG) {
            m_ScanFlow.m_bTwainBatchSepSaved = true;
            m_ScanFlow.m_bTwainExecBatchSep = false;
            throw;
        }
    }
    MeasureAheadonpagescanByScanReadData();
    if (m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() ||
        m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent()) {
        // A held page comes with the prescan and the blank skip, which the side road brings.
        NotAvailable("SDK_DRIVERC::_ScanReadData (a held page)");
    }
    const bool front = m_ScanSupport.m_bQor_Front;
    SideTransferRecord& side = m_ScanFlow.m_SideTransfer[front ? 0 : 1];
    TransferPlan& plan = m_Commands.m_TransferPlan[front ? 0 : 1];
    if (!m_ScanFlow.m_bTransferSetupValid)
        PlanTransfer(plan);
    std::unique_ptr<SDKMsgDataBaseC> block(AllocateReadBlock(nullptr));
    if (!m_ScanFlow.m_bTransferSetupValid)
        ComputeTransferSetup(block->GetCapacity());
    const DWORD bytes = std::min(m_ScanFlow.m_TransferSetup.dwTransferBytes, block->GetCapacity());
    if (bytes == 0) {
        tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_SOFTWARE);
        throw static_cast<LONG>(PIX_ERR_SOFTWARE);
    }
    block->SetSize(bytes);
    LONG error = 0;
    const bool failed =
        ReadRound(block.get(), bytes, &error, static_cast<LONG>(m_ScanFlow.m_TransferSetup.dwUnit));
    ++side.lReads;
    if (failed && error == PIX_ERR_SHORT_TRANSFER) {
        side.bPageEnd = true;
        if (m_Commands.m_lLastWindowCompressionType == UncompressedReadTransfer) {
            const DWORD unit = m_ScanFlow.m_TransferSetup.dwUnit;
            block->SetSize(block->GetSize() / unit * unit);
        }
        SDKMsgDataBaseC* data = block.release();
        if (m_ScanSupport.m_bBackSide)
            SplitSides(&data, true, false, true, 0);
        if (data != nullptr && data->GetSize() > 0)
            QueuePutBuffer(&ScanQueue(), data);
        else
            delete data;
        m_ScanSupport.m_FirstCheck.lPageCount.fetch_add(1);
        side.Reset();
        PageProcessingDone(0);
        WriteDriverLog("ScanReadData PIX_ERR_ENDZONE");
        throw static_cast<LONG>(PIX_ERR_ENDZONE);
    }
    if (failed) {
        DriverLogPrintf("ScanReadData(%d) : delete pTemp 0x%08x", __LINE__,
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(block.get())));
        throw error;
    }
    SDKMsgDataBaseC* data = block.release();
    if (m_ScanSupport.m_bBackSide)
        SplitSides(&data, false, false, true, 0);
    if (data != nullptr)
        QueuePutBuffer(&ScanQueue(), data);
    if (message != nullptr)
        *message = nullptr;
    WriteDriverLog("ScanReadData END");
}

void SDK_DRIVERC::SplitSides(SDKMsgDataBaseC** message, bool, bool, bool, LONG kind) {
    if (message == nullptr) {
        tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_UNKNOWN);
        throw static_cast<LONG>(PIX_ERR_UNKNOWN);
    }
    if (kind == 0) {
        const LONG readPage = TagReadPage.GetLong(0);
        if (readPage < 0 || readPage > 7) {
            tovex::commands::LogThrowLine(ReadDataSource, __LINE__, PIX_ERR_UNKNOWN);
            throw static_cast<LONG>(PIX_ERR_UNKNOWN);
        }
        static constexpr LONG Kinds[8] = {1, 2, 3, 4, 1, 2, 3, 4};
        kind = Kinds[readPage];
        if (kind >= 3 && GetPageHandlingKind() == 4)
            kind -= 2;
    } else if (kind > 4) {
        kind = 3;
    }
    // A model that reads each side on its own delivers the side's data as they are.
    if ((kind == 1 || kind == 2) && GetPageHandlingKind() == 4)
        return;
    NotAvailable("SDK_DRIVERC::SplitSides (interleaved sides)");
}

void SDK_DRIVERC::PageProcessingDone(LONG code) {
    const bool front = m_ScanSupport.m_bQor_Front;
    const LONG window = std::abs(Window.GetLong(0));
    const bool lastWindow = window == 0 || window == WindowCountFront.GetLong(0) ||
                            (!front && m_ScanSupport.m_bBackSide && !IsReverseScanMismatch() &&
                             window == WindowCountBack.GetLong(0));
    if (code == 600) {
        m_ScanSupport.m_PageProcessRecord[front ? 0 : 1].bPending = false;
        m_ScanFlow.m_bSideDone = !front;
        return;
    }
    if (!m_ScanFlow.m_bReSamplingNotErase && lastWindow) {
        const bool frontPage = front != (ReverseScanType.GetLong(0) != 0);
        WriteDriverLog(frontPage ? "Front Page Processing Done" : "Back Page Processing Done");
        m_ScanSupport.m_PageProcessRecord[front ? 0 : 1].bPending = false;
    }
    if (lastWindow)
        m_ScanFlow.m_bSideDone = m_ScanSupport.m_PageProcessRecord[front ? 1 : 0].bPending;
}
