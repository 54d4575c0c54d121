// Batch separation: a separation the page start recorded (HandleBatchSep) is carried out at the
// first read of the next page. The application hears JobSepDetected and DetectJobSep, and the
// batch ends with PIX_ERR_BATCHSEP; under a TWAIN bridge in scan-dialog mode the page ends with
// PIX_ERR_ENDZONE instead and the separation may follow as a page of zero bytes of its own.
#include <algorithm>
#include <cstring>

#include "IsisErrorCodes.h"
#include "interface/IsisTagNumbers.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The plan of a carried-out separation: eject, keep scanning.
constexpr LONG SeparationCode = 2;
// Separator data travel in messages of this size.
constexpr DWORD SeparatorMessageSize = 8192;

}  // namespace

void SDK_DRIVERC::HandleBatchSep() {
    m_ScanSteps.m_bBatchSepPending = true;
    if (IsScanDialogMode()) {
        WriteDriverLog("Set m_bTwainExecBatchSep to true");
        m_ScanSteps.m_bTwainExecBatchSep = true;
    }
}

bool SDK_DRIVERC::PatchCodeBatchPartitionProc() {
    if (!m_ScanSteps.m_bBatchSepPending) {
        m_ScanSteps.m_bReSamplingNotErase = false;
        return false;
    }
    m_ScanSteps.m_bReSamplingNotErase = true;
    const bool dialog = IsScanDialogMode();
    if (dialog) {
        const LONG window = TagGetLongNE(IsisTag::Window, 0, 0);
        const LONG frontWindows = TagGetLongNE(IsisTag::WindowCountFront, 0, 1);
        if (!m_Panel.m_bScanAheadOn) {
            if (window == frontWindows) {
                m_Scan.m_bContinueBatch = false;
            }
        } else if (m_Scan.m_bDuplex && window == frontWindows) {
            m_Scan.m_bFront = false;
            TagSetLong(IsisTag::Window, 0, -TagGetLongNE(IsisTag::WindowCountBack, 0, 1));
        }
    }
    PutProcessThisPage(false);
    WriteDriverLog("PatchCodeBatchPartitionProc: put TAG_JOBSEPDETECTED");
    QueuePutBuffer(&ScanQueue(), new SDKMsgTagLongC(IsisTag::JobSepDetected, 1));
    BatchSeparationByCaseColorMode(0);
    WriteDriverLog("PatchCodeBatchPartitionProc: put TAG_DETECTJOBSEP");
    DetectJobSep.SetLong(0, SeparationCode);
    QueuePutBuffer(&ScanQueue(), new SDKMsgTagLongC(IsisTag::DetectJobSep, SeparationCode));
    WriteDriverLog("PatchCodeBatchPartitionProc: call HandleBatchSep");
    SDKDeviceDriverC::HandleBatchSep();
    if (!dialog) {
        WriteDriverLog("PatchCodeBatchPartitionProc: throw PIX_ERR_BATCHSEP");
        DriverLogPrintf("BatchSeparation(%d) : throw %d", __LINE__,
                        static_cast<int>(PIX_ERR_BATCHSEP));
        throw PIX_ERR_BATCHSEP;
    }
    WriteDriverLog("PatchCodeBatchPartitionProc: throw PIX_ERR_ENDZONE");
    DriverLogPrintf("BatchSeparation(%d) : throw %d", __LINE__, static_cast<int>(PIX_ERR_ENDZONE));
    throw PIX_ERR_ENDZONE;
}

// DetectJobSep 1 and 3 want the notice only (and only when `flag` is 0), 2 and 4 to 6 the notice
// and a separator line; any other value nothing.
bool SDK_DRIVERC::TwainExecBatchSep(LONG flag) {
    WriteDriverLog("TwainExecBatchSep");
    bool notice = false;
    bool separator = false;
    switch (m_ScanSteps.m_lDetectJobSepCode) {
        case 1:
        case 3:
            notice = flag == 0;
            break;
        case 2:
        case 4:
        case 5:
        case 6:
            notice = true;
            separator = true;
            break;
        default:
            break;
    }
    if (!notice) {
        return false;
    }
    JobSepDetected.SetLong(0, 1);
    QueuePutBuffer(NextPageQueue(), new SDKMsgTagLongC(IsisTag::JobSepDetected, 1));
    if (!separator) {
        return true;
    }
    const SDKRatC resolution = TagGetRational(IsisTag::XResolution, 0);
    const LONG dpi =
        resolution.Denominator() != 0 ? resolution.Numerator() / resolution.Denominator() : 0;
    LONG remaining = GetByteSyncDefault(dpi, 0, 0, 0);
    DriverLogPrintf("HandleBatchSep puts %d bytes of SDKMsgDataC", static_cast<int>(remaining));
    while (remaining > 0) {
        auto* data = new (std::nothrow) SDKMsgDataC<SeparatorMessageSize>(0);
        if (data == nullptr) {
            DriverLogPrintf("BatchSeparation(%d) : throw %d", __LINE__,
                            static_cast<int>(PIX_ERR_NOMEM));
            throw PIX_ERR_NOMEM;
        }
        const DWORD size = std::min(SeparatorMessageSize, static_cast<DWORD>(remaining));
        data->SetSize(size);
        std::memset(data->GetPtr(), 0, size);
        QueuePutBuffer(&ScanQueue(), data);
        remaining -= static_cast<LONG>(size);
    }
    DriverLogPrintf("BatchSeparation(%d) : throw %d", __LINE__, static_cast<int>(PIX_ERR_ENDZONE));
    throw PIX_ERR_ENDZONE;
}

// At most once a page, in scan-dialog mode.
void SDK_DRIVERC::SaveTwainBatchSepState() {
    if (!IsScanDialogMode() || m_ScanSteps.m_bTwainBatchSepSaved) {
        return;
    }
    m_Libraries.m_PradletRecord[1] = m_ScanSteps.m_bTwainExecBatchSep ? 1 : 0;
    SuSaveBuffer();
    m_ScanSteps.m_bTwainBatchSepSaved = true;
}
