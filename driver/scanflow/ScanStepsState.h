// The scan flow's state of cancel and stop, batch separation and the cancel at the driver's end.
//
// Cancel and stop: the application's thread asks for a stop (SetScanStop) while the scan thread
// may run the batch finish, so the batch-finish flag is atomic and the stop lock orders the two:
// the batch finish holds it for its whole run (BatchFinishGuard), SetScanStop for its own.
// m_bEraseAtBatchFinish is set by the scan-ahead stop and read and cleared by the batch finish,
// both on the scan thread, and read by tests between batches: atomic. The hooks keep the
// argument of the cancel hook (the page-loaded hook on the application's thread, the others on
// the scan thread); the cancel at the driver's end reads it on the scan thread: atomic.
//
// Batch separation: written and read only on the scan thread (the page start's separation
// check, the first read of a page, the batch finish), except m_bReSamplingNotErase, which the
// batch finish and ScanPages read and the message pre-handling may read between batches:
// atomic.
#pragma once

#include <windows.h>

#include <atomic>

#include "base/ThreadSafety.h"
#include "helpers/CCriticalSection.h"

struct ScanStepsState {
    // The batch finish runs (writer: BatchFinishGuard on the scan thread; reader: SetScanStop on
    // the application's thread or the scan thread).
    std::atomic<bool> m_bScanBatchFinish{false};
    // The stop lock: the batch finish and SetScanStop, never both at once.
    CCriticalSection m_csStop;
    // A scan-ahead stop asks the batch finish to erase what the scanner holds and both page
    // buffers (writer: _ScanStop; reader and clearer: the batch finish).
    std::atomic<bool> m_bEraseAtBatchFinish{false};
    // The cancel hook's argument as the hooks keep it (writers: the batch-start, page-loaded,
    // page-start and read hooks; reader: the cancel at the driver's end).
    std::atomic<DWORD> m_dwCancelArgument{0};

    // A separation was asked for at this page's start (HandleBatchSep), cleared at every page
    // start; in scan-dialog mode it also goes to the TWAIN bridge, whose state is handed over
    // once a page.
    bool m_bBatchSepPending = false;
    bool m_bTwainExecBatchSep = false;
    bool m_bTwainBatchSepSaved = false;
    // The batch's DetectJobSep value (the batch start sets it).
    LONG m_lDetectJobSepCode = 0;
    // A separation was carried out: the batch finish keeps the scanner's page and the changed
    // DetectJobSep; the first read of a page without a separation clears it.
    std::atomic<bool> m_bReSamplingNotErase{false};
};

// Held by the batch finish for its whole run: the flag that makes a stop request skip, and the
// stop lock that makes a stop request already under way finish first.
class TOVEX_SCOPED_CAPABILITY BatchFinishGuard {
public:
    explicit BatchFinishGuard(ScanStepsState& state) TOVEX_ACQUIRE(state.m_csStop)
        : m_State(state) {
        m_State.m_bScanBatchFinish = true;
        m_State.m_csStop.Enter();
    }
    ~BatchFinishGuard() TOVEX_RELEASE() {
        m_State.m_csStop.Leave();
        m_State.m_bScanBatchFinish = false;
    }
    BatchFinishGuard(const BatchFinishGuard&) = delete;
    BatchFinishGuard& operator=(const BatchFinishGuard&) = delete;

private:
    ScanStepsState& m_State;
};
