// The end of scanning: the wind-down of the extra queue and the additional filter thread when
// the driver closes, and jam-less feeding, which arms the scanner for the next sheet after each
// page and turns the feeder's jam codes into "no page".
#include <new>

#include "IsisErrorCodes.h"
#include "debuglog/SDKDebugLogC.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgC.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr DWORD FilterThreadPollMilliseconds = 1000;
// A take from the extra queue waits at most this long: another reader may have taken the
// message seen.
constexpr LONG ExtraQueueTakeMilliseconds = 1;
constexpr LONG JamlessPrescanKind = 5;

unsigned MessageAddress(const void* address) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(address));
}

bool IsJamCode(LONG code) {
    switch (code) {
        case -4426:
        case -4429:
        case -4619:
        case -4709:
        case -4710:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The filter thread is woken wherever it waits on its queues (the cancel request; the end has
// set the terminating flag) and waited for in steps, while the extra queue is drained. Its input
// may never get a final message (the scan thread's puts fail once the end has begun, or no scan
// thread writes it any more): the reads of its input are cancelled, so that it ends once the
// input is empty, and armed again after its end, when no reader is left. Only the last error
// drained survives, followed by one scan done.
void SDK_DRIVERC::EndDriverScanWaitProc() {
    WriteDriverLog("EndDriverScanWaitProc start");
    auto filterThreadRuns = [this] { return m_Messages.m_dwCustomFilterThreadId.load() != 0; };
    SDKQueueC* filterInput = nullptr;
    if (filterThreadRuns()) {
        SetScanCancel();
        for (SDKMaxByteQueueC* queue : {static_cast<SDKMaxByteQueueC*>(&m_Batch.m_qScan),
                                        &m_Batch.m_qExtra, &m_Batch.m_qDriver}) {
            queue->CancelWaits();
        }
        filterInput = m_Batch.m_pqExtraGet;
        if (filterInput != nullptr) {
            filterInput->CancelReads();
        }
    }
    LONG lastError = 0;
    bool drained = false;
    SDKQueueC& extra = m_Batch.m_qExtra;
    while (filterThreadRuns() || !extra.IsEmpty()) {
        if (!extra.IsEmpty()) {
            WriteDriverLog("Flush m_qExtra");
            while (!extra.IsEmpty()) {
                SDKMsgC* message =
                    extra.GetBuffer(ExtraQueueTakeMilliseconds, nullptr, SDK_DEBUG_FILT_THRD);
                if (message == nullptr) {
                    break;
                }
                if (message->GetType() == SDK_MSG_ERROR) {
                    lastError = static_cast<const SDKMsgErrorC*>(message)->GetCode();
                }
                drained = true;
                DriverLogPrintf("QorDriverCommon(2607) : delete msg 0x%08x",
                                MessageAddress(message));
                delete message;
            }
        }
        if (filterThreadRuns()) {
            WriteDriverLog("WaitForSingleObject(pM->m_hFilterThread)");
            // Without the end event (it could not be made) the step is a plain pause.
            if (m_Messages.m_hFilterThreadDone == nullptr ||
                WaitForSingleObject(m_Messages.m_hFilterThreadDone, FilterThreadPollMilliseconds) ==
                    WAIT_FAILED) {
                Sleep(FilterThreadPollMilliseconds);
            }
        }
    }
    if (filterInput != nullptr) {
        filterInput->ResumeReads();
    }
    if (drained) {
        WriteDriverLog("Put SDKMsgErrorC and SDKMsgScanDoneC");
        if (lastError != 0) {
            if (SDKMsgC* error = new (std::nothrow) SDKMsgErrorC(lastError)) {
                QueuePutBuffer(&extra, error);
            }
        }
        if (SDKMsgC* done = new (std::nothrow) SDKMsgScanDoneC()) {
            QueuePutBuffer(&extra, done);
        }
    }
    WriteDriverLog("EndDriverScanWaitProc end");
}

void SDK_DRIVERC::JamLessScan(LONG pageKind) {
    const LONG scanAhead = ScanAhead.GetLong(0);
    if (FeederJamless.GetLong(0) == 0 && !(IsJamlessCapable() && scanAhead == 0)) {
        return;
    }
    const bool other = pageKind != 1 && pageKind != 2;
    const bool reSampling =
        m_Commands.m_ReSamplingState[0] != 0 && m_Commands.m_ReSamplingState[1] != 0;
    bool reArm = false;
    if (m_ScanSupport.m_lFinishedPageCount != 0) {
        reArm = true;
    } else if (other) {
        reArm = false;
    } else if (scanAhead != 1) {
        reArm = true;
    } else if (!reSampling) {
        reArm = !m_Commands.m_ScannerState.bScan;
    } else {
        reArm = m_Commands.m_lReSamplingFrontCounter +
                    static_cast<LONGLONG>(m_Commands.m_lReSamplingBackCounter) <
                1;
    }
    if (reArm) {
        WriteDriverLog("JamLessScan START");
        if (!m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() &&
            !m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent()) {
            ReScanStart(0, 0, 0, -1);
            try {
                PrescanBlankSkipPage(JamlessPrescanKind, 0, 0, 0);
            } catch (LONG code) {
                if (code != PIX_ERR_ENDZONE) {
                    WriteDriverLog("JamLessScan Error");
                    DriverLogPrintf("QorDriverCommon(2731) : throw %d", static_cast<int>(code));
                    throw;
                }
            }
            m_ScanSupport.m_JamlessWaitTimer.Set(DocumentPlace.GetLong(0), pageKind);
            WriteDriverLog("JamLessScan END");
        }
    }
    if (other && reSampling) {
        if (m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent()) {
            DataErase(0, 1, 0);
        } else if (m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent()) {
            DataErase(0, 0, 1);
        }
    }
}

LONG SDK_DRIVERC::JamErrorToNoPage(LONG code) {
    if (FeederJamless.GetLong(0) == 0 || !IsJamCode(code)) {
        return code;
    }
    if (ManualFeedEx.GetLong(0) != 0) {
        DriverLogPrintf("QorDriverCommon(2692) : throw %d", static_cast<int>(PIX_ERR_NOPAGE));
        throw PIX_ERR_NOPAGE;
    }
    return PIX_ERR_NOPAGE;
}

bool SDK_DRIVERC::IsJamlessCapable() {
    return false;
}
