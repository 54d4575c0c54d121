// The queue with a byte budget.
#include "queues/SDKMaxByteQueueC.h"

#include "messages/SDKMsgDataC.h"

namespace {

DWORD DataBytesOf(const SDKMsgC* message) {
    if (message == nullptr || message->GetType() != SDK_MSG_DATA) {
        return 0;
    }
    return static_cast<const SDKMsgDataBaseC*>(message)->GetSize();
}

}  // namespace

SDKMaxByteQueueC::SDKMaxByteQueueC() {
    m_hCancelEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

SDKMaxByteQueueC::~SDKMaxByteQueueC() {
    if (m_hCancelEvent != nullptr) {
        CloseHandle(m_hCancelEvent);
    }
}

SDKMsgC* SDKMaxByteQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) {
    SDKMsgC* message = SDKQueueC::GetBuffer(timeoutMilliseconds, yield, category);
    const DWORD bytes = DataBytesOf(message);
    if (bytes != 0) {
        m_maxBytes.Release(bytes);
    }
    return message;
}

void SDKMaxByteQueueC::PutBuffer(SDKMsgC* message) {
    // Counted before the message is queued: from then on the reader may take it and give its
    // bytes back at once, and a count made after that would never come down again.
    const DWORD bytes = DataBytesOf(message);
    if (bytes != 0) {
        m_maxBytes.Reserve(bytes);
    }
    SDKQueueC::PutBuffer(message);
    if (bytes != 0) {
        m_maxBytes.WaitWithinBudget(INFINITE, m_hCancelEvent);
    }
}

void SDKMaxByteQueueC::SetMaxBytes(DWORD maximum) {
    m_maxBytes.SetMax(maximum);
}

void SDKMaxByteQueueC::CancelWaits() {
    SetEvent(m_hCancelEvent);
}

void SDKMaxByteQueueC::ResumeWaits() {
    ResetEvent(m_hCancelEvent);
}

bool SDKMaxByteQueueC::IsCancelled() {
    return WaitForSingleObject(m_hCancelEvent, 0) == WAIT_OBJECT_0;
}
