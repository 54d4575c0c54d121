// The kit's defaults for a maker's driver that handles a job separator sheet itself, rather than
// through the separator modes of tag 1447 (HandleBatchSep): the action that tag 4192 asks for,
// and a separator page put on the scan queue where the application expects a page. The kit's
// batch loop calls neither; a maker's scan hooks do.
#include "IsisDefinitions.h"
#include "driverbase/SDKDriverBaseC.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/TakeWithoutWaiting.h"
#include "debuglog/SDKDebugLogC.h"
#include "IsisTagNumbers.h"

namespace {

constexpr LONG DefaultAction = 1;
constexpr LONG ActionSeparatorPage = 2;
constexpr LONG ActionStopAfterSheet = 3;
constexpr LONG ActionStopNow = 4;

constexpr LONG ScanTypeDuplex = 4;

}  // namespace

// 2: the page's reads end and it counts as a kept separator page (the batch loop then puts no
// error in place of its data); 3: the batch ends with a simulated no page after this sheet; 4: the
// messages held back for the end of the sheet go out at once and the batch ends with no page.
// Any other value (1 when the driver has no tag 4192) changes nothing.
void SDKDriverBaseC::ApplyJobSepAction() {
    const LONG action = TagGetLongNE(IsisTag::JobSepAction, 0, DefaultAction);
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ApplyJobSepAction(%d)", static_cast<int>(action));
    switch (action) {
        case ActionSeparatorPage:
            m_Scan.m_bContinuePage = false;
            m_Scan.m_bBatchSepPage = true;
            m_Scan.m_bKeepPage = true;
            break;
        case ActionStopAfterSheet:
            m_Scan.m_bSimulateNopage = true;
            break;
        case ActionStopNow:
            while (SDKMsgC* held = TakeWithoutWaiting(m_Batch.m_qNextPage)) {
                m_Batch.m_qScan.PutBuffer(held);
            }
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ApplyJobSepAction throwing PIX_ERR_NOPAGE");
            throw PIX_ERR_NOPAGE;
        default:
            break;
    }
}

// A page that only says "job separator": a window whose error is the batch separator, then the
// next-page notice. Nothing goes when the pages still to scan are exactly one sheet's sides.
void SDKDriverBaseC::QueueSeparatorPage() {
    const LONG sides = TagGetLongNE(IsisTag::ScanType, 0, 0) == ScanTypeDuplex ? 2 : 1;
    if (m_Scan.m_iNumberOfPages == sides) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "QueueSeparatorPage: last sheet, nothing queued");
        return;
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "QueueSeparatorPage queuing a separator page");
    m_Batch.m_qScan.PutBuffer(new SDKMsgWindowStartC(1));
    m_Batch.m_qScan.PutBuffer(new SDKMsgTagLongC(IsisTag::JobSepDetected, 1));
    m_Batch.m_qScan.PutBuffer(new SDKMsgErrorC(PIX_ERR_BATCHSEP));
    m_Batch.m_qScan.PutBuffer(new SDKMsgNextPageC());
}
