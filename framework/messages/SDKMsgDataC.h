// The data messages: image bytes in stream order. Every data message has a size (the bytes that
// are valid), a plane word (a colour-plane number for the line-order fix-up; 0 for no plane) and
// either a buffer of its own or a place in a shared buffer.
//
// SDKMsgDataC<N> owns N + 1 bytes; the creators use N = 0x1000, 0x2000, 0x10000, 0x1000E and
// 0x100000. SDKMsgDataVarC is sized when it is made, for data whose amount is known only then.
#pragma once

#include <windows.h>

#include <cstring>
#include <new>

#include "messages/SDKMsgC.h"
#include "messages/SDKMsgSharedBufferC.h"

// What every data message has, whatever the size of its own buffer: the queues count data bytes
// through this class.
class SDKMsgDataBaseC : public SDKMsgC {
public:
    ~SDKMsgDataBaseC() override;
    LONG GetType() const override { return SDK_MSG_DATA; }

    // The address of the data: the own buffer, or the shared buffer at the offset.
    BYTE* GetPtr();
    DWORD GetSize() const { return m_dwSize; }
    // Writers set the number of bytes they filled; more than the capacity is PIX_ERR_PARAM.
    void SetSize(DWORD size);
    // How many bytes the data may hold.
    virtual DWORD GetCapacity() const = 0;
    LONG GetPlane() const { return m_lPlane; }
    // The line-order fix-up gives a message the plane word it carries from there on.
    void SetPlane(LONG plane) { m_lPlane = plane; }
    SDKMsgSharedBufferC* GetSharedBuffer() const { return m_pSharedBuffer; }
    LONG GetOffset() const { return m_lOffset; }

protected:
    // Takes a reference on the shared buffer when there is one.
    SDKMsgDataBaseC(DWORD size, LONG plane, SDKMsgSharedBufferC* sharedBuffer, LONG offset);
    virtual BYTE* OwnBuffer() = 0;

    DWORD m_dwSize;
    LONG m_lPlane;
    SDKMsgSharedBufferC* m_pSharedBuffer;
    // -1 marks a destroyed message.
    LONG m_lOffset;
};

template <DWORD N>
class SDKMsgDataC : public SDKMsgDataBaseC {
public:
    // Size N, its own buffer.
    explicit SDKMsgDataC(LONG plane) : SDKMsgDataBaseC(N, plane, nullptr, 0) {}
    SDKMsgDataC(LONG plane, SDKMsgSharedBufferC* sharedBuffer, LONG offset, DWORD size)
        : SDKMsgDataBaseC(size, plane, sharedBuffer, offset) {}

    // The same plane, shared buffer, offset and size, and all N + 1 bytes of the own buffer
    // whatever the size.
    SDKMsgC* Copy() const override {
        auto* copy =
            new (std::nothrow) SDKMsgDataC<N>(m_lPlane, m_pSharedBuffer, m_lOffset, m_dwSize);
        if (copy != nullptr) {
            std::memcpy(copy->m_Buffer, m_Buffer, sizeof m_Buffer);
        }
        return copy;
    }
    DWORD GetCapacity() const override {
        if (m_pSharedBuffer != nullptr) {
            const LONG offset = m_lOffset > 0 ? m_lOffset : 0;
            const DWORD shared = m_pSharedBuffer->Size();
            return shared > static_cast<DWORD>(offset) ? shared - static_cast<DWORD>(offset) : 0;
        }
        return N;
    }

protected:
    BYTE* OwnBuffer() override { return m_Buffer; }

private:
    // Left uninitialised: writers fill what they use, and clearing a megabyte per message would
    // cost more than the data itself.
    BYTE m_Buffer[N + 1];
};

// A data message whose bytes lie directly behind the object, in the same allocation, sized when
// it is made.
class SDKMsgDataVarC : public SDKMsgDataC<0> {
public:
    // A message with room for `size` bytes and that size set; null when memory ran out.
    static SDKMsgDataVarC* Create(DWORD size);

    // The whole data, into a new message of the same size.
    SDKMsgC* Copy() const override;
    DWORD GetCapacity() const override { return m_dwCapacity; }

    static void* operator new(std::size_t objectSize, DWORD extraBytes) noexcept;
    static void operator delete(void* object, DWORD extraBytes) noexcept;
    static void operator delete(void* object) noexcept;

protected:
    BYTE* OwnBuffer() override;

private:
    explicit SDKMsgDataVarC(DWORD size);
    DWORD m_dwCapacity;
};
