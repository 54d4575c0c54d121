// CLargeBuffer: a sequential byte store with one read-write offset, for whole page images
// whose size is not known in advance. The bytes stay in memory (an address range reserved
// once and committed as data arrives) up to a limit, 1 MB unless set otherwise, and move to a
// temporary file as soon as the data would pass it; from then on every read and write goes to
// the file.
//
// Write, Read, Free and Attach hold the buffer's lock for their whole run, so a scan thread may
// write while another thread reads. Failures throw integer ISIS codes, with the lock released.
#pragma once

#include <string>

#include "helpers/CCriticalSection.h"
#include "windows.h"

class CLargeBuffer {
public:
    // Codes thrown besides PIX_ERR_NOMEM (address range or commit not available).
    static constexpr int kErrorNoFile = -4510;     // "Invalid file handle."
    static constexpr int kErrorWriteFile = -4512;  // "Can't write to file."
    static constexpr int kErrorSeek = -4517;       // "Seek error."
    static constexpr int kErrorRead = -4546;       // reading past the size, or the file failed
    static constexpr DWORD kDefaultMemoryLimit = 0x100000;
    // The largest piece handed to one WriteFile.
    static constexpr DWORD kLargestFileWrite = 0x800000;

    CLargeBuffer();
    CLargeBuffer(const CLargeBuffer&) = delete;
    CLargeBuffer& operator=(const CLargeBuffer&) = delete;
    virtual ~CLargeBuffer();

    // Empty, in memory mode, with a fresh temporary file in the user's temporary folder.
    void Initialize();
    // A new unique temporary file ("CA" prefix) in `folder`, deleted when it is closed.
    HANDLE OpenTempFile(LPCSTR folder);

    void SetMemoryLimit(DWORD bytes) { m_memoryLimit = bytes; }
    DWORD GetMemoryLimit() const { return m_memoryLimit; }

    // Writes at the offset; then the offset advances by `count`, or goes back to 0 with
    // `rewind`. Returns `data`.
    LPCVOID Write(LPCVOID data, DWORD count, bool rewind);
    // Reads from the offset and advances it. Returns `destination`.
    LPVOID Read(LPVOID destination, DWORD count);
    // Offset and size 0, memory mode; memory and file are kept.
    void Clear();
    // Gives the memory back (the range stays reserved) and empties the file; the offset is
    // kept.
    void Free();
    // Moves the offset like SetFilePointer (0 from the start, 1 from the offset, 2 from the
    // end); returns its low 32 bits and puts the high ones into `distanceHigh` when given.
    DWORD SetPointer(LONG distance, PLONG distanceHigh, DWORD method);
    DWORD GetPointer() const { return static_cast<DWORD>(m_offset); }
    DWORD GetSize() const { return static_cast<DWORD>(m_size); }
    bool IsFileMode() const { return m_fileMode; }
    LPCSTR GetFileName() const { return m_fileName.c_str(); }
    // A page announced to be larger than the memory limit goes to the file at once.
    void SpillToFile(DWORD announcedSize);
    // The caller's memory becomes the content (in memory mode); it stays the caller's.
    void Attach(LPVOID memory, DWORD size);
    // Writes to the temporary file in pieces of at most 8 MB; false when there is no file or
    // a piece failed, with the bytes written in `written`.
    bool WriteFileChunked(LPCVOID data, DWORD count, DWORD* written);

protected:
    // One piece of WriteFileChunked.
    virtual BOOL WriteFilePiece(LPCVOID data, DWORD count, DWORD* written);

private:
    void MoveToFile();
    void MoveFilePointer(ULONGLONG position);
    void ReleaseRange();
    void CloseTempFile();
    // Makes [0, end) of the memory range usable, reserving or enlarging it as needed.
    void PrepareMemory(ULONGLONG end);

    LPBYTE m_base = nullptr;
    bool m_rangeReserved = false;
    ULONGLONG m_reservedSize = 0;
    ULONGLONG m_offset = 0;
    DWORD m_memoryLimit = kDefaultMemoryLimit;
    ULONGLONG m_size = 0;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_fileName;
    bool m_fileMode = false;
    CCriticalSection m_lock;
};
