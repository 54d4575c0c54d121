// The data messages' common part and the variable-size data message.
#include "messages/SDKMsgDataC.h"

#include <cstdlib>
#include <cstring>

#include "IsisDefinitions.h"
#include "messages/SDKMsgDataPool.h"

namespace {
constexpr const char* DataMessageCaption = "SDKMsgDataC";
}

SDKMsgDataBaseC::SDKMsgDataBaseC(DWORD size, LONG plane, SDKMsgSharedBufferC* sharedBuffer,
                                 LONG offset)
    : m_dwSize(size), m_lPlane(plane), m_pSharedBuffer(sharedBuffer), m_lOffset(offset) {
    if (m_pSharedBuffer != nullptr) {
        m_pSharedBuffer->AddReference();
    }
}

SDKMsgDataBaseC::~SDKMsgDataBaseC() {
    if (m_pSharedBuffer != nullptr) {
        m_pSharedBuffer->Release();
        m_pSharedBuffer = nullptr;
    }
    if (m_lOffset == -1) {
        MessageBoxA(nullptr, "bad; freeing buffer twice", DataMessageCaption, MB_OK);
    }
    m_lOffset = -1;
}

// A destroyed message has no data: the box tells of the programming error and no address is
// handed out.
BYTE* SDKMsgDataBaseC::GetPtr() {
    if (m_lOffset == -1) {
        MessageBoxA(nullptr, "bad; using freed buffer", DataMessageCaption, MB_OK);
        return nullptr;
    }
    if (m_pSharedBuffer == nullptr) {
        return OwnBuffer();
    }
    return m_pSharedBuffer->Data() + m_lOffset;
}

void SDKMsgDataBaseC::SetSize(DWORD size) {
    if (size > GetCapacity()) {
        throw PIX_ERR_PARAM;
    }
    m_dwSize = size;
}

SDKMsgDataVarC::SDKMsgDataVarC(DWORD size) : SDKMsgDataC<0>(0), m_dwCapacity(size) {
    m_dwSize = size;
}

SDKMsgDataVarC* SDKMsgDataVarC::Create(DWORD size) {
    return new (size) SDKMsgDataVarC(size);
}

SDKMsgC* SDKMsgDataVarC::Copy() const {
    SDKMsgDataVarC* copy = Create(m_dwCapacity);
    if (copy != nullptr) {
        std::memcpy(copy->OwnBuffer(), reinterpret_cast<const BYTE*>(this + 1), m_dwCapacity);
        copy->m_dwSize = m_dwSize;
        copy->m_lPlane = m_lPlane;
    }
    return copy;
}

BYTE* SDKMsgDataVarC::OwnBuffer() {
    return reinterpret_cast<BYTE*>(this + 1);
}

// The object and its bytes are one block of the data message pool, so that a steady batch
// reuses the memory of the messages before it.
void* SDKMsgDataVarC::operator new(std::size_t objectSize, DWORD extraBytes) noexcept {
    return SDKMsgDataPool::Take(objectSize + extraBytes);
}

void SDKMsgDataVarC::operator delete(void* object, DWORD) noexcept {
    SDKMsgDataPool::Give(object);
}

void SDKMsgDataVarC::operator delete(void* object) noexcept {
    SDKMsgDataPool::Give(object);
}
