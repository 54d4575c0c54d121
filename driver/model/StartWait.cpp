// The Varkon Tovex's panel poll and start wait: the panel read at most once a second that turns
// keys and latches into event flags, the step the panel-feeding wait runs on every pass (keys,
// the chute, the feeder's paper sensor and the automatic start after TagScanWait seconds), and
// the chute check they use (model/BizChute.cpp).
#include <cstring>

#include "logs/DriverLog.h"
#include "model/OperationPanel.h"
#include "model/SDK_VobC.h"

namespace {

constexpr LONG PIX_ERR_BIZ_CHUTE_OPEN = -4800;
// ManualFeedEx: the feed test (1) and the automatic start when paper is put in (3).
constexpr LONG ManualFeedTest = 1;
constexpr LONG ManualFeedAutomatic = 3;

}  // namespace

LONG SDK_VobC::PollPanelEvent(LONG request) {
    PanelPollTimer& cache = PanelPollTimer::Instance();
    if (cache.IsFresh())
        return 0;
    LONG flags = 0;
    VobPanel::ReadCDB cdb;
    VobPanel::PanelData data("ReadPanelData");
    const bool separationOnly = request == PanelPollSeparationOnly;
    if (separationOnly)
        cdb.TransferIdentification().SetWord(PanelPollSeparationOnly);
    try {
        ExecuteReadData(&cdb, &data, data.GetSize());
    } catch (LONG code) {
        // An empty feeder answers the read: no key.
        if (code != PIX_ERR_NOPAGE)
            throw;
        std::memset(data.GetBuffer(), 0, static_cast<size_t>(data.GetSize()));
    }
    if (!separationOnly) {
        // A latch is taken whether or not the key is still down.
        const bool startLatched = m_Vob.m_Latches.Take(PanelKeyLatches::StartOnButton);
        if (data.StartKey().GetBits() != 0 || startLatched)
            flags |= PanelStartEvent;
        const bool stopLatched = m_Vob.m_Latches.Take(PanelKeyLatches::KeepStopOnButton);
        if (data.StopKey().GetBits() != 0 || stopLatched)
            flags |= PanelStopEvent;
    }
    if (data.SeparationKey().GetBits() != 0 && TagBatchPartition.GetLong(0) == 2)
        flags |= PanelSeparationEvent;
    cache.Set(&flags);
    return flags;
}

LONG SDK_VobC::WaitStartStep() {
    const DWORD now = GetTickCount();
    const DWORD delay = static_cast<DWORD>(TagScanWait.GetLong(0)) * 1000;
    LONG flags = 0;
    // The scan panel's state and the operation panel's keys, each on its own: the step goes on
    // without either (a scan panel that cannot be told its state never hides the keys).
    try {
        SetPanelState(4, 0);
    } catch (LONG code) {
        DriverLogPrintf("WaitStartStep: panel state not set (%d)", static_cast<int>(code));
    }
    try {
        flags = PollPanelEvent(0);
    } catch (LONG code) {
        DriverLogPrintf("WaitStartStep: panel not read (%d)", static_cast<int>(code));
    }
    if (ManualFeedEx.GetLong(0) == 0)
        ManualFeedEx.SetLong(0, ManualFeedAutomatic);
    if (!m_Vob.m_bPanelFeedingWait.exchange(false)) {
        if (m_Vob.m_Latches.IsSet(PanelKeyLatches::KeepStopOnButton))
            flags = PanelStopEvent;
        if ((flags & PanelStartEvent) != 0) {
            CheckBizChute();
            if (m_Vob.m_bBizChuteOpen && ScanAhead.GetLong(0) == 0) {
                DocumentPlace.SetLong(0, 2);
                m_ScanSupport.m_FirstCheck.bFirstWaitYES = 0;
                m_ScanSupport.m_FirstCheck.bManualFeedYES = 0;
            } else if (m_ScanSupport.m_lDocumentPlaceAtStart != 1) {
                try {
                    ObjectPosition(1);
                } catch (LONG code) {
                    if (code == PIX_ERR_NOPAGE) {
                        if (m_ScanSupport.m_lDocumentPlaceAtStart == 0) {
                            if (m_Commands.m_bInScanPages)
                                DocumentPlace.SetLong(0, 1);
                            m_ScanSupport.m_FirstCheck.bFirstWaitYES = 0;
                            m_ScanSupport.m_FirstCheck.bManualFeedYES = 0;
                        } else {
                            // No sheet at the second place: the start is withdrawn.
                            flags &= ~PanelStartEvent;
                        }
                    }
                }
            }
        }
        const LONG feed = ManualFeedEx.GetLong(0);
        const bool keyed = (flags & (PanelStartEvent | PanelStopEvent)) != 0;
        if (feed == ManualFeedTest) {
            if (!keyed && CheckObjectPosition())
                flags |= PanelStartEvent;
        } else if (feed == ManualFeedAutomatic) {
            if (CheckBizChuteOpened())
                throw PIX_ERR_BIZ_CHUTE_OPEN;
            if (!keyed) {
                bool paper = false;
                try {
                    paper = GetReadPaperCheck();
                } catch (LONG code) {
                    // The jam conversion may itself throw -4401: no paper either way.
                    LONG converted = code;
                    try {
                        converted = JamErrorToNoPage(code);
                    } catch (LONG thrown) {
                        converted = thrown;
                    }
                    if (converted != PIX_ERR_NOPAGE) {
                        DriverLogPrintf("VobWait(445) : throw %d", static_cast<int>(converted));
                        throw converted;
                    }
                }
                if (!paper) {
                    m_Vob.m_bPaperSeen = false;
                } else if (!m_Vob.m_bPaperSeen) {
                    m_Vob.m_dwPaperSeenTick = GetTickCount();
                    m_Vob.m_bPaperSeen = true;
                } else if (now - m_Vob.m_dwPaperSeenTick.load() > delay) {
                    try {
                        ObjectPosition(1);
                        flags |= PanelStartEvent;
                    } catch (LONG code) {
                        DriverLogPrintf("WaitStartStep: no sheet loaded (%d)",
                                        static_cast<int>(code));
                    }
                    m_Vob.m_bPaperSeen = false;
                }
            }
        }
    }
    m_Vob.m_bPanelFeedingWait = false;
    if (m_Lifecycle.m_bTerminating)
        flags |= PanelStopEvent;
    return flags;
}
