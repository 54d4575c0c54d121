// A reference-counted data buffer that several data messages may share, each at its own offset.
// Copies of one data message may be released on different threads, so the count changes
// atomically; the last release frees the data and the buffer.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

class SDKMsgSharedBufferC {
public:
    // A buffer of `size` bytes with one reference, held by the caller; null when memory ran out.
    static SDKMsgSharedBufferC* Create(DWORD size);

    SDKMsgSharedBufferC(const SDKMsgSharedBufferC&) = delete;
    SDKMsgSharedBufferC& operator=(const SDKMsgSharedBufferC&) = delete;

    void AddReference();
    // Gives one reference back; the last one deletes the buffer.
    void Release();

    BYTE* Data() { return m_pData.get(); }
    DWORD Size() const { return m_dwSize; }
    LONG References() const { return m_lReferences.load(); }

private:
    SDKMsgSharedBufferC(std::unique_ptr<BYTE[]> data, DWORD size);
    ~SDKMsgSharedBufferC() = default;

    std::atomic<LONG> m_lReferences{1};
    std::unique_ptr<BYTE[]> m_pData;
    DWORD m_dwSize;
};
