// The data-message list with its byte total.
#include "queues/SDKMsgDataListC.h"

#include "messages/SDKMsgDataC.h"

namespace {

LONG SizeOf(const SDKMsgC* message) {
    if (message == nullptr || message->GetType() != SDK_MSG_DATA) {
        return 0;
    }
    return static_cast<LONG>(static_cast<const SDKMsgDataBaseC*>(message)->GetSize());
}

}  // namespace

SDKMsgDataListC::SDKMsgDataListC(bool deleteRemaining) : m_bDeleteRemaining(deleteRemaining) {
    InitializeCriticalSection(&m_TotalLock);
}

SDKMsgDataListC::~SDKMsgDataListC() {
    if (m_bDeleteRemaining) {
        while (SDKMsgC* message = TakeFirst()) {
            delete message;
        }
    }
    DeleteCriticalSection(&m_TotalLock);
}

SDKMsgC* SDKMsgDataListC::GetBufferData(LONG timeoutMilliseconds, SDKYieldProc yield,
                                        DWORD category) {
    // The wait happens outside the total's lock: a writer appending meanwhile needs that lock.
    SDKMsgC* message = GetBuffer(timeoutMilliseconds, yield, category);
    if (message != nullptr) {
        EnterCriticalSection(&m_TotalLock);
        m_lTotal -= SizeOf(message);
        LeaveCriticalSection(&m_TotalLock);
    }
    return message;
}

void SDKMsgDataListC::PutBufferData(SDKMsgC* message) {
    if (message == nullptr) {
        return;
    }
    EnterCriticalSection(&m_TotalLock);
    m_lTotal += SizeOf(message);
    PutBuffer(message);
    LeaveCriticalSection(&m_TotalLock);
}

LONG SDKMsgDataListC::GetTotal() {
    EnterCriticalSection(&m_TotalLock);
    const LONG total = m_lTotal;
    LeaveCriticalSection(&m_TotalLock);
    return total;
}
