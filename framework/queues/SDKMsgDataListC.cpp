// The data-message list with its byte total.
#include "queues/SDKMsgDataListC.h"

#include <algorithm>
#include <cstring>

#include "base/CheckedArithmetic.h"
#include "messages/SDKMsgDataC.h"

namespace {

// Keeps a byte total beside a message queue and joins the queued data into one message.
// PutBufferData and GetBufferData move the total with the queue, while plain PutBuffer and
// GetBuffer leave it alone, so mixing the two pairs puts it out of step. Collect sizes its result
// from the total and then drains the queue through GetBufferData.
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
        // TakeFirst answers null on an empty list at once, where GetBuffer would wait.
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
    // The size is read before the message is queued, because a reader may take and delete it from
    // then on. That reader needs this lock to subtract, so the addition comes first.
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

void SDKMsgDataListC::SetTailLength(LONG bytes) {
    EnterCriticalSection(&m_TotalLock);
    m_lTailLength = std::max<LONG>(bytes, 0);
    LeaveCriticalSection(&m_TotalLock);
}

SDKMsgDataVarC* SDKMsgDataListC::Collect(LONG timeoutMilliseconds, SDKYieldProc yield,
                                         DWORD category) {
    // The section is recursive: the takes below enter it again, and no writer appends meanwhile.
    EnterCriticalSection(&m_TotalLock);
    // With a total of 1000 and a tail of 24 this gives 1024, and room below is 1000.
    const auto size = tovex::base::TryAdd<DWORD>(std::max<LONG>(m_lTotal, 0), m_lTailLength);
    SDKMsgDataVarC* joined = size ? SDKMsgDataVarC::Create(*size) : nullptr;
    if (joined == nullptr) {
        LeaveCriticalSection(&m_TotalLock);
        return nullptr;
    }
    BYTE* start = joined->GetPtr();
    const DWORD room = *size - static_cast<DWORD>(m_lTailLength);
    DWORD written = 0;
    // Asking first keeps the take from waiting on an empty list, which PutBufferData could not
    // fill while this lock is held.
    while (!IsEmpty()) {
        SDKMsgC* piece = GetBufferData(timeoutMilliseconds, yield, category);
        if (piece == nullptr) {
            break;
        }
        // Other message types are taken off the list too but add no bytes.
        if (piece->GetType() == SDK_MSG_DATA) {
            auto* data = static_cast<SDKMsgDataBaseC*>(piece);
            // Never more than the total promised, whatever a piece says.
            const DWORD count = std::min(data->GetSize(), room - written);
            if (count > 0) {
                std::memcpy(start + written, data->GetPtr(), count);
                written += count;
            }
        }
        if (m_bDeleteRemaining) {
            delete piece;
        }
    }
    // Clears the tail and any shortfall: if only 990 of 1000 bytes came, 34 zero bytes follow.
    std::memset(start + written, 0, *size - written);
    LeaveCriticalSection(&m_TotalLock);
    return joined;
}
