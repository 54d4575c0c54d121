// ThreadLocalSlot: one operating-system thread-local storage index. When no index could be
// allocated every operation does nothing and reads give null.
#pragma once

#include "windows.h"

class ThreadLocalSlot {
public:
    ThreadLocalSlot() : m_index(TlsAlloc()) {}
    ~ThreadLocalSlot() {
        if (IsValid()) {
            TlsFree(m_index);
        }
    }
    ThreadLocalSlot(const ThreadLocalSlot&) = delete;
    ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;

    bool IsValid() const { return m_index != kInvalidIndex; }
    LPVOID Get() const { return IsValid() ? TlsGetValue(m_index) : nullptr; }
    void Set(LPVOID value) {
        if (IsValid()) {
            TlsSetValue(m_index, value);
        }
    }

private:
    // What TlsAlloc answers when no index is left (TLS_OUT_OF_INDEXES).
    static constexpr DWORD kInvalidIndex = 0xFFFFFFFFu;
    DWORD m_index;
};
