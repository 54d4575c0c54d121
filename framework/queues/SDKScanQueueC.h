// The scan thread's output queue: a byte-budget queue that also limits how many windows the scan
// thread may finish ahead of the application. With a limit of n the scan thread finishes n - 1
// windows without waiting and its n-th window done waits until the application has finished an
// earlier window (FinishedWindow). A limit of 0 (or less) means no limit.
//
// A cancel (CancelWaits) releases a scan thread that waits at the end of a window, whatever the
// count says; setting the limit for a new batch puts the count back to 0 and ends the cancel.
#pragma once

#include <windows.h>

#include <atomic>

#include "queues/SDKMaxByteQueueC.h"

class SDKScanQueueC : public SDKMaxByteQueueC {
public:
    // Pages-ahead count 0; the writer waits after every window until the limit is set.
    SDKScanQueueC();
    ~SDKScanQueueC() override;

    // A window start counts one window ahead; a window done waits for the application.
    void PutBuffer(SDKMsgC* message) override;

    // Sets up a batch: the limit, the count back to 0 and the waits armed again. A writer that
    // waits at a window end meanwhile goes by the new limit.
    void SetMaxPagesAhead(LONG pages);
    LONG GetPagesScannedAhead() const { return m_lPagesScannedAhead.load(); }
    void ResetPagesAhead() { m_lPagesScannedAhead.store(0); }
    // The application has taken a whole window: one window fewer ahead.
    void FinishedWindow();

private:
    void WaitAtWindowEnd();
    // Takes one window's place if the limit gives one (or there is no limit).
    bool TakePlace();

    std::atomic<LONG> m_lPagesScannedAhead{0};
    // The limit as a counting semaphore would hold it: places free and the maximum (0 for no
    // limit). It is changed in place under the lock, never replaced, so a new limit cannot
    // leave a waiting writer behind on an object that is gone.
    CCriticalSection m_PagesAheadLock;
    LONG m_lPagesAheadFree TOVEX_GUARDED_BY(m_PagesAheadLock) = 0;
    LONG m_lPagesAheadMax TOVEX_GUARDED_BY(m_PagesAheadLock) = 1;
    // Auto-reset: set when a place comes free or the limit changes; the writer then looks again.
    HANDLE m_hPagesAheadChanged;
};
