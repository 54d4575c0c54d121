// FileHandle: holds one file handle and closes it. Attaching a handle closes the one held
// first; an empty holder holds the invalid handle.
#pragma once

#include "windows.h"

class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    void Attach(HANDLE handle) {
        Close();
        m_handle = handle;
    }
    void Close() {
        if (IsOpen()) {
            CloseHandle(m_handle);
        }
        m_handle = INVALID_HANDLE_VALUE;
    }
    HANDLE Get() const { return m_handle; }
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};
