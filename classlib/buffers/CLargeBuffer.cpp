// CLargeBuffer: a byte store kept in memory up to a limit and in a temporary file beyond it.
//
// The file pointer is moved to the offset before every file read and write, so that the offset
// alone says where the next byte goes, also after a rewind or SetPointer.
#include "buffers/CLargeBuffer.h"

#include <algorithm>
#include <cstring>

#include "helpers/CSectionLock.h"
#include "buffers/MemoryRetryPolicy.h"
#include "IsisErrorCodes.h"

namespace {
// Offset and size are kept in 64 bits, but GetPointer and GetSize return 32. Write and SetPointer
// refuse anything above this, so those casts lose nothing.
constexpr ULONGLONG kLargestSize = 0xFFFFFFFFull;
}  // namespace

CLargeBuffer::CLargeBuffer() {
    Initialize();
}

CLargeBuffer::~CLargeBuffer() {
    ReleaseRange();
    CloseTempFile();
}

// Also restores the default memory limit. A temporary file that cannot be created is no error
// here: the buffer then works in memory only, and PrepareMemory refuses data beyond the reserved
// range.
void CLargeBuffer::Initialize() {
    ReleaseRange();
    m_base = nullptr;
    m_offset = 0;
    m_size = 0;
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof(folder), folder);
    // GetTempPathA returns the needed length when the buffer is too small, so a result that is not
    // below the buffer size is a failure too.
    if (length > 0 && length < sizeof(folder)) {
        OpenTempFile(folder);
    } else {
        CloseTempFile();
    }
    m_fileMode = false;
    m_memoryLimit = kDefaultMemoryLimit;
}

void CLargeBuffer::CloseTempFile() {
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    if (!m_fileName.empty()) {
        // Normally gone already (delete-on-close); a file left by a failed open is removed here.
        DeleteFileA(m_fileName.c_str());
        m_fileName.clear();
    }
}

HANDLE CLargeBuffer::OpenTempFile(LPCSTR folder) {
    CloseTempFile();
    char name[MAX_PATH] = {};
    // With a unique number of 0 this call also creates the file, so CreateFileA below normally
    // opens an existing one. The name is stored before that open so that CloseTempFile can delete
    // the file if the open fails.
    if (GetTempFileNameA(folder, "CA", 0, name) == 0) {
        return INVALID_HANDLE_VALUE;
    }
    m_fileName = name;
    m_file = CreateFileA(
        name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
        FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    return m_file;
}

// Only a range reserved by this class is freed. For attached memory m_base stays set, and the
// caller decides what becomes of it.
void CLargeBuffer::ReleaseRange() {
    if (m_rangeReserved && m_base != nullptr) {
        VirtualFree(m_base, 0, MEM_RELEASE);
    }
    if (m_rangeReserved) {
        m_base = nullptr;
    }
    m_rangeReserved = false;
    m_reservedSize = 0;
}

void CLargeBuffer::MoveFilePointer(ULONGLONG position) {
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(m_file, distance, nullptr, FILE_BEGIN)) {
        throw kErrorSeek;
    }
}

// The memory is released only after it has been written in full. If the seek or the write throws,
// the buffer is still in memory mode with its content in place.
void CLargeBuffer::MoveToFile() {
    if (m_size > 0) {
        MoveFilePointer(0);
        DWORD written = 0;
        if (!WriteFileChunked(m_base, static_cast<DWORD>(m_size), &written)) {
            throw kErrorWriteFile;
        }
    }
    ReleaseRange();
    // Attached memory stays the caller's; the content now lives in the file.
    m_base = nullptr;
    m_fileMode = true;
    MoveFilePointer(m_offset);
}

void CLargeBuffer::PrepareMemory(ULONGLONG end) {
    // True when the limit was raised after reserving. With 1 MB reserved, a new limit of 4 MB and
    // an end at 2 MB, a 4 MB range replaces the old one. A lowered limit does not shrink the
    // range.
    bool rangeTooSmall = m_rangeReserved && end > m_reservedSize && end <= m_memoryLimit;
    if (!m_rangeReserved || rangeTooSmall) {
        // A new range of the memory limit's size. What the buffer holds (attached memory, or a
        // range reserved before the limit was raised) is carried over, so a write never loses
        // it.
        LPBYTE range = AllocateWithRetries(
            [&] {
                return static_cast<LPBYTE>(
                    VirtualAlloc(nullptr, m_memoryLimit, MEM_RESERVE, PAGE_NOACCESS));
            },
            "retry CLargeBuffer::Write\r\n");
        if (range == nullptr) {
            throw static_cast<int>(PIX_ERR_NOMEM);
        }
        // Only the bytes in use are committed and copied. The old memory is released after the
        // copy, and a failure frees just the new range, so the content survives.
        if (m_base != nullptr && m_size > 0) {
            if (m_size > m_memoryLimit ||
                VirtualAlloc(range, m_size, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
                VirtualFree(range, 0, MEM_RELEASE);
                throw static_cast<int>(PIX_ERR_NOMEM);
            }
            std::memcpy(range, m_base, m_size);
        }
        ReleaseRange();
        m_base = range;
        m_rangeReserved = true;
        m_reservedSize = m_memoryLimit;
    }
    // Reached only without a temporary file, because Write moves data beyond the limit to the file
    // beforehand.
    if (end > m_reservedSize) {
        throw static_cast<int>(PIX_ERR_NOMEM);
    }
}

LPCVOID CLargeBuffer::Write(LPCVOID data, DWORD count, bool rewind) {
    CSectionLock lock(&m_lock);
    if (count == 0 || data == nullptr) {
        return data;
    }
    ULONGLONG end = m_offset + count;
    if (end > kLargestSize) {
        throw kErrorWriteFile;
    }
    // The present size counts as well as the end of this write, so attached memory larger than the
    // limit goes to the file even on a small write. With a limit of 1,048,576, an offset of
    // 1,048,000 and 1,000 bytes, the end is 1,049,000 and the content moves.
    if (!m_fileMode && m_file != INVALID_HANDLE_VALUE && std::max(m_size, end) > m_memoryLimit) {
        MoveToFile();
    }
    if (m_fileMode) {
        if (m_file == INVALID_HANDLE_VALUE) {
            throw kErrorNoFile;
        }
        MoveFilePointer(m_offset);
        DWORD written = 0;
        if (!WriteFileChunked(data, count, &written)) {
            throw kErrorWriteFile;
        }
    } else {
        PrepareMemory(end);
        // Committing works on whole pages and keeps the content of pages that are already
        // committed, so writes may overlap or share a page.
        if (VirtualAlloc(m_base + m_offset, count, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
            throw static_cast<int>(PIX_ERR_NOMEM);
        }
        std::memcpy(m_base + m_offset, data, count);
    }
    // Overwriting never shrinks the content: with size 100, offset 20 and count 30, the size stays
    // 100 and the offset becomes 50. Both change only after the bytes are stored.
    m_size = std::max(m_size, end);
    m_offset = rewind ? 0 : end;
    return data;
}

LPVOID CLargeBuffer::Read(LPVOID destination, DWORD count) {
    CSectionLock lock(&m_lock);
    if (count == 0) {
        return destination;
    }
    // There are no partial reads: a request that passes the size throws and leaves the offset
    // where it was.
    if (destination == nullptr || m_offset + count > m_size) {
        throw kErrorRead;
    }
    if (m_fileMode) {
        if (m_file == INVALID_HANDLE_VALUE) {
            throw kErrorNoFile;
        }
        MoveFilePointer(m_offset);
        DWORD read = 0;
        if (!ReadFile(m_file, destination, count, &read, nullptr) || read != count) {
            throw kErrorRead;
        }
    } else {
        std::memcpy(destination, m_base + m_offset, count);
    }
    m_offset += count;
    return destination;
}

// After file mode the next write reserves a new range, because MoveToFile gave up the old one. No
// lock is taken here, nor in SetPointer or SpillToFile.
void CLargeBuffer::Clear() {
    m_offset = 0;
    m_size = 0;
    m_fileMode = false;
}

void CLargeBuffer::Free() {
    CSectionLock lock(&m_lock);
    // Decommitting returns the pages but keeps the addresses, so m_base stays valid for later
    // commits. Attached memory is merely forgotten.
    if (m_rangeReserved) {
        VirtualFree(m_base, m_reservedSize, MEM_DECOMMIT);
    } else {
        m_base = nullptr;
    }
    if (m_file != INVALID_HANDLE_VALUE) {
        // SetEndOfFile cuts the file at the current file pointer, so the pointer has to be at 0
        // first.
        LARGE_INTEGER start{};
        SetFilePointerEx(m_file, start, nullptr, FILE_BEGIN);
        SetEndOfFile(m_file);
    }
    m_fileMode = false;
    m_size = 0;
}

DWORD CLargeBuffer::SetPointer(LONG distance, PLONG distanceHigh, DWORD method) {
    // With a high part, the low part is taken as unsigned: high -1 and low 0xFFFFFFF6 give -10.
    // Without one, the distance itself is signed.
    LONGLONG move = distanceHigh != nullptr
                        ? static_cast<LONGLONG>(
                              (static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                              static_cast<DWORD>(distance))
                        : distance;
    LONGLONG base = 0;
    if (method == FILE_CURRENT) {
        base = static_cast<LONGLONG>(m_offset);
    } else if (method == FILE_END) {
        base = static_cast<LONGLONG>(m_size);
    } else if (method != FILE_BEGIN) {
        throw kErrorSeek;
    }
    LONGLONG position = base + move;
    if (position < 0 || static_cast<ULONGLONG>(position) > kLargestSize) {
        throw kErrorSeek;
    }
    // The file is moved first, so a failed seek leaves the offset unchanged.
    if (m_fileMode) {
        MoveFilePointer(static_cast<ULONGLONG>(position));
    }
    m_offset = static_cast<ULONGLONG>(position);
    // The high part comes out as 0, since positions are limited to 32 bits.
    if (distanceHigh != nullptr) {
        *distanceHigh = static_cast<LONG>(m_offset >> 32);
    }
    return static_cast<DWORD>(m_offset);
}

void CLargeBuffer::SpillToFile(DWORD announcedSize) {
    // Without a temporary file the buffer stays in memory whatever the size.
    if (announcedSize <= m_memoryLimit || m_fileMode || m_file == INVALID_HANDLE_VALUE) {
        return;
    }
    MoveToFile();
}

// The memory must stay valid while it is attached. It is only read: a write first copies the
// content into a range of the buffer's own or into the file.
void CLargeBuffer::Attach(LPVOID memory, DWORD size) {
    CSectionLock lock(&m_lock);
    ReleaseRange();
    m_base = static_cast<LPBYTE>(memory);
    m_size = memory != nullptr ? size : 0;
    m_offset = 0;
    m_fileMode = false;
}

// Writing starts at the current file pointer, which the caller must have set. A count of 20 MB
// goes out as 8, 8 and 4 MB.
bool CLargeBuffer::WriteFileChunked(LPCVOID data, DWORD count, DWORD* written) {
    DWORD total = 0;
    if (written != nullptr) {
        *written = 0;
    }
    if (m_file == INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    auto from = static_cast<const BYTE*>(data);
    while (total < count) {
        DWORD piece = std::min(count - total, kLargestFileWrite);
        DWORD pieceWritten = 0;
        // A piece written only in part also counts as a failure, and its bytes are included in the
        // total.
        if (!WriteFilePiece(from + total, piece, &pieceWritten) || pieceWritten != piece) {
            total += pieceWritten;
            if (written != nullptr) {
                *written = total;
            }
            return false;
        }
        total += piece;
    }
    if (written != nullptr) {
        *written = total;
    }
    return true;
}

BOOL CLargeBuffer::WriteFilePiece(LPCVOID data, DWORD count, DWORD* written) {
    return WriteFile(m_file, data, count, written, nullptr);
}
