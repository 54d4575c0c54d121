// The scan queue's pages-ahead limit.
#include "queues/SDKScanQueueC.h"

#include "messages/SDKMsgC.h"
#include "debuglog/SDKDebugLogC.h"

// Limits how many finished windows the writer may queue before the application has dealt with an
// earlier one. PutBuffer queues a window done and then waits for a place; FinishedWindow gives a
// place back. The free places decide the wait, while the pages-ahead count is only reported.
SDKScanQueueC::SDKScanQueueC() {
    m_hPagesAheadChanged = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

SDKScanQueueC::~SDKScanQueueC() {
    if (m_hPagesAheadChanged != nullptr) {
        CloseHandle(m_hPagesAheadChanged);
    }
}

void SDKScanQueueC::PutBuffer(SDKMsgC* message) {
    if (message == nullptr) {
        return;
    }
    // Read before queueing, since the reader may take and delete the message afterwards.
    const LONG type = message->GetType();
    if (type == SDK_MSG_WINDOW_START) {
        ++m_lPagesScannedAhead;
    }
    // Queued before the wait, so the reader can reach the window done whose handling frees the
    // place.
    SDKMaxByteQueueC::PutBuffer(message);
    if (type == SDK_MSG_WINDOW_DONE) {
        WaitAtWindowEnd();
    }
}

bool SDKScanQueueC::TakePlace() {
    m_PagesAheadLock.Enter();
    const bool taken = m_lPagesAheadMax == 0 || m_lPagesAheadFree > 0;
    if (taken && m_lPagesAheadMax != 0) {
        --m_lPagesAheadFree;
    }
    m_PagesAheadLock.Leave();
    return taken;
}

void SDKScanQueueC::WaitAtWindowEnd() {
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Window Done; PageScannedAhead = %ld; Pause?\n",
                  static_cast<long>(GetPagesScannedAhead()));
    // The order matters: index 0 means try for a place again, and the cancel at index 1 ends the
    // loop.
    const HANDLE handles[2] = {m_hPagesAheadChanged, CancelEvent()};
    // A cancel (or a failed wait) lets the writer go without a place.
    while (!TakePlace() && m_hPagesAheadChanged != nullptr &&
           WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Window Done Continuing\n");
}

void SDKScanQueueC::SetMaxPagesAhead(LONG pages) {
    m_PagesAheadLock.Enter();
    m_lPagesAheadMax = pages > 0 ? pages : 0;
    // One place fewer than the limit: with 3, two window ends pass and the third waits; with 1,
    // the first already waits.
    m_lPagesAheadFree = pages > 0 ? pages - 1 : 0;
    m_PagesAheadLock.Leave();
    if (m_hPagesAheadChanged != nullptr) {
        SetEvent(m_hPagesAheadChanged);
    }
    ResetPagesAhead();
    ResumeWaits();
}

void SDKScanQueueC::FinishedWindow() {
    const LONG count = --m_lPagesScannedAhead;
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "FinishedWindow; PagesScannedAhead = %ld\n",
                  static_cast<long>(count));
    // A release beyond the maximum changes nothing.
    m_PagesAheadLock.Enter();
    const bool freed = m_lPagesAheadMax != 0 && m_lPagesAheadFree < m_lPagesAheadMax;
    if (freed) {
        ++m_lPagesAheadFree;
    }
    m_PagesAheadLock.Leave();
    if (freed && m_hPagesAheadChanged != nullptr) {
        SetEvent(m_hPagesAheadChanged);
    }
}
