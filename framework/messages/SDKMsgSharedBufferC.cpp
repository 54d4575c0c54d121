// The shared data buffer of data messages.
#include "messages/SDKMsgSharedBufferC.h"

#include <new>

// Create gives its caller the first reference; data messages add and drop their own, and the last
// Release frees everything.
SDKMsgSharedBufferC::SDKMsgSharedBufferC(std::unique_ptr<BYTE[]> data, DWORD size)
    : m_pData(std::move(data)), m_dwSize(size) {}

SDKMsgSharedBufferC* SDKMsgSharedBufferC::Create(DWORD size) {
    // Size 0 still allocates one byte, though Size() answers 0.
    std::unique_ptr<BYTE[]> data(new (std::nothrow) BYTE[size > 0 ? size : 1]());
    if (data == nullptr) {
        return nullptr;
    }
    return new (std::nothrow) SDKMsgSharedBufferC(std::move(data), size);
}

void SDKMsgSharedBufferC::AddReference() {
    m_lReferences.fetch_add(1, std::memory_order_relaxed);
}

void SDKMsgSharedBufferC::Release() {
    // fetch_sub returns the count before subtracting, so 1 means this was the last reference.
    if (m_lReferences.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_pData.reset();
        m_dwSize = 0;
        delete this;
    }
}
