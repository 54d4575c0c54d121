// The scan queue's pages-ahead limit.
#include "queues/SDKScanQueueC.h"

#include "messages/SDKMsgC.h"
#include "devicecommands/SDKDebugLogC.h"

SDKScanQueueC::SDKScanQueueC() {
    m_hPagesAhead = CreateSemaphoreA(nullptr, 0, 1, nullptr);
}

SDKScanQueueC::~SDKScanQueueC() {
    if (m_hPagesAhead != nullptr) {
        CloseHandle(m_hPagesAhead);
    }
}

void SDKScanQueueC::PutBuffer(SDKMsgC* message) {
    if (message == nullptr) {
        return;
    }
    const LONG type = message->GetType();
    if (type == SDK_MSG_WINDOW_START) {
        ++m_lPagesScannedAhead;
    }
    SDKMaxByteQueueC::PutBuffer(message);
    if (type == SDK_MSG_WINDOW_DONE) {
        WaitAtWindowEnd();
    }
}

void SDKScanQueueC::WaitAtWindowEnd() {
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Window Done; PageScannedAhead = %ld; Pause?\n",
                  static_cast<long>(GetPagesScannedAhead()));
    if (m_hPagesAhead != nullptr) {
        const HANDLE handles[2] = {m_hPagesAhead, CancelEvent()};
        WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Window Done Continuing\n");
}

void SDKScanQueueC::SetMaxPagesAhead(LONG pages) {
    if (m_hPagesAhead != nullptr) {
        CloseHandle(m_hPagesAhead);
        m_hPagesAhead = nullptr;
    }
    if (pages > 0) {
        m_hPagesAhead = CreateSemaphoreA(nullptr, pages - 1, pages, nullptr);
    }
    ResetPagesAhead();
    ResumeWaits();
}

void SDKScanQueueC::FinishedWindow() {
    const LONG count = --m_lPagesScannedAhead;
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "FinishedWindow; PagesScannedAhead = %ld\n",
                  static_cast<long>(count));
    if (m_hPagesAhead != nullptr) {
        // A release beyond the maximum fails and changes nothing.
        ReleaseSemaphore(m_hPagesAhead, 1, nullptr);
    }
}
