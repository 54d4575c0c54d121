// CQorFile: one Windows file handle with the file's name and the parameters of its next open.
// Queries on a closed object (size, time, reading) open the named file for reading for the
// length of the call. Nothing throws: failures are a null handle, 0 counts and sizes, or null
// results, with the Windows last error left for the caller.
#pragma once

#include <optional>
#include <string>

#include "windows.h"

class CQorFile {
public:
    explicit CQorFile(LPCSTR fileName = nullptr);
    CQorFile(const CQorFile&) = delete;
    CQorFile& operator=(const CQorFile&) = delete;
    virtual ~CQorFile();

    virtual BOOL Flush();
    virtual DWORD Read(LPVOID buffer, DWORD count);
    virtual DWORD Write(LPCVOID buffer, DWORD count);
    virtual DWORD GetPosition();
    virtual DWORD Seek(LONG distance, DWORD method);
    virtual BOOL SetEndOfFile();
    // Cuts `count` bytes at `offset` out of the file; the new end of the file, or
    // 0xFFFFFFFF when the moved tail could not be held in memory.
    virtual DWORD RemoveRange(LONG offset, DWORD count, DWORD method);
    virtual LPCSTR GetFileName() const;
    // The file's size; 0 for a file of 4 GB or more, and 0 when it cannot be opened.
    virtual DWORD GetSize();
    // The last write time (no time-zone conversion), or null.
    virtual const SYSTEMTIME* GetTime();
    // An exclusive lock of `count` bytes at `offset` (LockFile), and its end (UnlockFile);
    // FALSE with the Windows error otherwise (ERROR_INVALID_HANDLE when the file is closed).
    virtual BOOL Lock(DWORD offset, DWORD count);
    virtual BOOL Unlock(DWORD offset, DWORD count);
    // Stores a copy of the name; null keeps the stored one.
    virtual LPCSTR SetFileName(LPCSTR fileName);
    virtual HANDLE Open(LPCSTR fileName);
    virtual HANDLE CreateFile();
    virtual BOOL Close();
    // The name up to its last backslash; empty when it has none or starts with it.
    virtual LPSTR GetDirectory(LPSTR destination, DWORD size = MAX_PATH) const;

    // Parameters of the next open.
    CQorFile& SetReadAccess();
    CQorFile& SetWriteAccess();
    CQorFile& SetOpenExisting();
    CQorFile& SetCreateAlways();
    CQorFile& SetCreateNew();

    HANDLE GetHandle() const { return m_handle; }
    bool IsOpen() const { return m_handle != nullptr; }

protected:
    // Open parameters and the time back to their defaults.
    void ResetParameters();

private:
    HANDLE m_handle = nullptr;
    std::optional<std::string> m_fileName;
    DWORD m_access = 0;
    DWORD m_share = 0;
    LPSECURITY_ATTRIBUTES m_security = nullptr;
    DWORD m_creation = 0;
    DWORD m_attributes = 0;
    HANDLE m_template = nullptr;
    SYSTEMTIME m_time{};
};
