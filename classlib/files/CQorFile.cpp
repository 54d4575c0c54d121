// CQorFile: one Windows file handle with the file's name and the parameters of its next open.
#include "files/CQorFile.h"

#include <cstring>
#include <new>
#include <vector>

#include "helpers/TextHelpers.h"

// Keeps a handle, a stored name and a set of open parameters, and passes file work on to the Win32
// calls. The setters change the parameters, Open stores the name, and CreateFile turns both into a
// handle; Close puts the parameters back to their defaults but keeps the name. Read, GetSize and
// GetTime fall back on that name when no handle is held. So the setters have to run after Close
// and before Open.
CQorFile::CQorFile(LPCSTR fileName) {
    ResetParameters();
    if (fileName != nullptr) {
        SetFileName(fileName);
    }
}

CQorFile::~CQorFile() {
    CQorFile::Close();
}

void CQorFile::ResetParameters() {
    m_access = GENERIC_READ | GENERIC_WRITE;
    m_share = FILE_SHARE_READ;
    m_security = nullptr;
    m_creation = OPEN_ALWAYS;
    m_attributes = FILE_ATTRIBUTE_NORMAL;
    m_template = nullptr;
    m_time = SYSTEMTIME{};
}

// Replaces the access instead of adding to it: SetReadAccess followed by SetWriteAccess leaves
// write access alone.
CQorFile& CQorFile::SetReadAccess() {
    m_access = GENERIC_READ;
    return *this;
}

CQorFile& CQorFile::SetWriteAccess() {
    m_access = GENERIC_WRITE;
    return *this;
}

CQorFile& CQorFile::SetOpenExisting() {
    m_creation = OPEN_EXISTING;
    return *this;
}

CQorFile& CQorFile::SetCreateAlways() {
    m_creation = CREATE_ALWAYS;
    return *this;
}

CQorFile& CQorFile::SetCreateNew() {
    m_creation = CREATE_NEW;
    return *this;
}

BOOL CQorFile::Flush() {
    return FlushFileBuffers(m_handle);
}

DWORD CQorFile::Read(LPVOID buffer, DWORD count) {
    if (IsOpen()) {
        DWORD read = 0;
        return ReadFile(m_handle, buffer, count, &read, nullptr) ? read : 0;
    }
    if (!m_fileName) {
        return 0;
    }
    // A second object does the work, so this one stays closed with its parameters unchanged.
    // OPEN_EXISTING keeps the query from creating a missing file. Each such read starts at the
    // beginning of the file.
    CQorFile reader;
    reader.SetReadAccess().SetOpenExisting();
    if (reader.Open(m_fileName->c_str()) == nullptr) {
        return 0;
    }
    return reader.Read(buffer, count);
}

DWORD CQorFile::Write(LPCVOID buffer, DWORD count) {
    DWORD written = 0;
    return WriteFile(m_handle, buffer, count, &written, nullptr) ? written : 0;
}

DWORD CQorFile::GetPosition() {
    return SetFilePointer(m_handle, 0, nullptr, FILE_CURRENT);
}

DWORD CQorFile::Seek(LONG distance, DWORD method) {
    return SetFilePointer(m_handle, distance, nullptr, method);
}

BOOL CQorFile::SetEndOfFile() {
    return ::SetEndOfFile(m_handle);
}

// With a file of 100 bytes, offset 10, count 20 and FILE_BEGIN, the tail starts at 30 and is 70
// bytes long; it is written back at 10 and the file is cut at 80, the result.
DWORD CQorFile::RemoveRange(LONG offset, DWORD count, DWORD method) {
    DWORD end = SetFilePointer(m_handle, 0, nullptr, FILE_END);
    DWORD tailStart = Seek(static_cast<LONG>(static_cast<DWORD>(offset) + count), method);
    DWORD tail = end > tailStart && end != INVALID_SET_FILE_POINTER ? end - tailStart : 0;
    std::vector<BYTE> moved;
    try {
        moved.resize(tail);
    } catch (const std::bad_alloc&) {
        return 0xFFFFFFFFu;
    }
    DWORD read = tail != 0 ? Read(moved.data(), tail) : 0;
    Seek(offset, method);
    if (read != 0) {
        Write(moved.data(), read);
    }
    // Cuts at the file pointer, which stands just behind the moved bytes, or at the offset when
    // there was no tail to move.
    SetEndOfFile();
    return GetPosition();
}

LPCSTR CQorFile::GetFileName() const {
    return m_fileName ? m_fileName->c_str() : nullptr;
}

DWORD CQorFile::GetSize() {
    if (IsOpen()) {
        DWORD high = 0;
        DWORD low = GetFileSize(m_handle, &high);
        // 0xFFFFFFFF is also a valid low half, so only the last error tells a failure from a size.
        if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
            return 0;
        }
        return high != 0 ? 0 : low;
    }
    if (!m_fileName) {
        return 0;
    }
    CQorFile reader;
    reader.SetReadAccess().SetOpenExisting();
    if (reader.Open(m_fileName->c_str()) == nullptr) {
        return 0;
    }
    return reader.GetSize();
}

const SYSTEMTIME* CQorFile::GetTime() {
    if (IsOpen()) {
        FILETIME lastWrite{};
        if (!GetFileTime(m_handle, nullptr, nullptr, &lastWrite) ||
            !FileTimeToSystemTime(&lastWrite, &m_time)) {
            return nullptr;
        }
        return &m_time;
    }
    if (!m_fileName) {
        return nullptr;
    }
    CQorFile reader;
    reader.SetReadAccess().SetOpenExisting();
    if (reader.Open(m_fileName->c_str()) == nullptr) {
        return nullptr;
    }
    const SYSTEMTIME* time = reader.GetTime();
    if (time == nullptr) {
        return nullptr;
    }
    // The pointer refers to the reader's own field, which ends with this call, so the time is
    // copied. Close on this object zeroes the copy again.
    m_time = *time;
    return &m_time;
}

BOOL CQorFile::Lock(DWORD offset, DWORD count) {
    return LockFile(m_handle, offset, 0, count, 0);
}

BOOL CQorFile::Unlock(DWORD offset, DWORD count) {
    return UnlockFile(m_handle, offset, 0, count, 0);
}

LPCSTR CQorFile::SetFileName(LPCSTR fileName) {
    if (fileName != nullptr) {
        m_fileName = fileName;
    }
    return GetFileName();
}

HANDLE CQorFile::Open(LPCSTR fileName) {
    // Opening again must not lose the handle already held.
    if (IsOpen()) {
        // Not Close(), which would also reset the parameters just set for this open.
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
    SetFileName(fileName);
    if (!m_fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateFile();
}

HANDLE CQorFile::CreateFile() {
    if (!m_fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if ((m_access & (GENERIC_WRITE | GENERIC_ALL)) != 0) {
        // Only the last folder level is created; an existing folder is no failure.
        char directory[MAX_PATH];
        GetDirectory(directory, sizeof(directory));
        if (directory[0] != '\0') {
            // CreateDirectoryA fails when the folder exists; putting the earlier error back keeps
            // that failure out of the last error.
            DWORD error = GetLastError();
            CreateDirectoryA(directory, nullptr);
            SetLastError(error);
        }
    }
    // Qualified: Windows' headers rename the member CreateFile to CreateFileA as well.
    HANDLE handle = ::CreateFileA(m_fileName->c_str(), m_access, m_share, m_security, m_creation,
                                  m_attributes, m_template);
    // IsOpen tests for null, so the INVALID_HANDLE_VALUE of a failed open must not be stored.
    m_handle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    return m_handle;
}

BOOL CQorFile::Close() {
    BOOL closed = TRUE;
    if (IsOpen()) {
        closed = CloseHandle(m_handle);
        m_handle = nullptr;
    }
    ResetParameters();
    return closed;
}

LPSTR CQorFile::GetDirectory(LPSTR destination, DWORD size) const {
    if (destination == nullptr || size == 0) {
        return destination;
    }
    destination[0] = '\0';
    if (!m_fileName) {
        return destination;
    }
    LPCSTR name = m_fileName->c_str();
    LPCSTR lastBackslash = FindLastChar(name, '\\');
    if (lastBackslash == nullptr || lastBackslash == name) {
        return destination;
    }
    size_t length = static_cast<size_t>(lastBackslash - name);
    // A folder that does not fit together with its zero gives an empty text, not a cut one. For
    // C:\data\log.txt the length is 7, so a size of 8 is enough.
    if (length >= size) {
        return destination;
    }
    std::memcpy(destination, name, length);
    destination[length] = '\0';
    return destination;
}
