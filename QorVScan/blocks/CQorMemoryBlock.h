// CQorMemoryBlock: a growable byte container with a cursor, the base of every command block,
// parameter list and sense record of the virtual scanner and the memory store of its image
// rasters. Buffers above 102,400 bytes are committed pages from the system's virtual memory
// (kept in a list, so that each goes back where it came from); smaller ones come from the heap.
// Every new buffer is zero-filled, except those of SetSizeForOverwrite, whose large buffers are
// also kept for the next band when given back. A resize allocates exactly the new size and never
// lets out-of-memory escape: it answers false with a trace line. At() beyond the size throws
// std::out_of_range.
#pragma once

#include <cstddef>
#include <vector>

#include "windows.h"

// What holds a raster's bytes: one memory block (type 1), a list of stores (2) or a temporary
// file (3). A cursor marks where Read and Write go; Seek clamps it into the data.
class CQorStore {
public:
    CQorStore() = default;
    CQorStore(const CQorStore&) = delete;
    CQorStore& operator=(const CQorStore&) = delete;
    virtual ~CQorStore() = default;

    virtual int GetType() const = 0;
    virtual DWORD Read(void* destination, DWORD count) = 0;
    virtual DWORD Write(const void* source, DWORD count) = 0;
    // A read that may free what it has passed (the list store).
    virtual DWORD ConsumingRead(void* destination, DWORD count) = 0;
    virtual bool SetSize(DWORD size) = 0;
    virtual DWORD GetSize() const = 0;
    // The cursor's offset from the start.
    virtual DWORD Tell() const = 0;
    virtual bool Seek(LONGLONG offset, int origin, DWORD* moved = nullptr) = 0;
    // The bytes in one piece (null when the store has none).
    virtual BYTE* GetBuffer() = 0;
    // Takes `other` over in every case.
    virtual bool Append(CQorStore* other) = 0;
    // The first chunk, unlinked and handed over (null when the store has no chunks).
    virtual CQorStore* DetachFirstChunk() = 0;
};

class CQorMemoryBlock : public CQorStore {
public:
    static constexpr DWORD kVirtualMemoryThreshold = 102400;

    CQorMemoryBlock() = default;

    ~CQorMemoryBlock() override;
    // 1: the memory store of a raster.
    int GetType() const override;
    // min(n, bytes after the cursor), from the cursor, which advances; 0 for a null
    // destination, no buffer or a cursor outside the data.
    DWORD Read(void* destination, DWORD count) override;
    // The same towards the block; never grows it.
    DWORD Write(const void* source, DWORD count) override;
    DWORD ConsumingRead(void* destination, DWORD count) override;
    // n > 0: resize (cursor to the start); 0: size 0, capacity kept.
    bool SetSize(DWORD size) override;
    // As SetSize, but a buffer made for it is not zero-filled: for a caller that writes every
    // byte before it reads any (the image bands read from the host). Such a block's large
    // buffers, given back, are kept (a few, bounded in bytes) for the next band of the same
    // size instead of going back to the system.
    bool SetSizeForOverwrite(DWORD size);
    // Gives every kept band buffer back to the system (at the library's unload).
    static void ReleaseKeptBuffers();
    DWORD GetSize() const override;
    virtual void Free();
    BYTE* GetBuffer() override;
    // Takes `other` over (it is deleted in every case): its bytes go behind this block's end.
    // An empty other: true only when this block is empty too.
    bool Append(CQorStore* other) override;
    // A memory block has no chunks: null.
    CQorStore* DetachFirstChunk() override;
    virtual DWORD Remaining() const;
    // origin 0 start, 1 cursor, 2 end; the new cursor is clamped into the data; `moved` gets
    // the distance actually moved. False without data or for another origin.
    bool Seek(LONGLONG offset, int origin, DWORD* moved = nullptr) override;
    DWORD Tell() const override;
    // The byte at `index`; std::out_of_range when index >= size.
    virtual BYTE* At(DWORD index);
    // The block holds exactly these bytes; false for null, 0 bytes or a failed resize.
    virtual bool Assign(const void* source, DWORD count);
    virtual bool Assign(const CQorMemoryBlock& other);

    // Whether the current buffer came from the system's virtual memory (for tests and dumps).
    bool IsFromVirtualMemory() const;
    DWORD Capacity() const { return static_cast<DWORD>(m_pCapacityEnd - m_pStart); }

private:
    BYTE* Allocate(DWORD size, bool zeroed);
    // `capacity`: the buffer's size, for the pool of page buffers kept for reuse.
    void Release(BYTE* buffer, DWORD capacity);
    bool Resize(DWORD size, bool zeroed);

    std::vector<BYTE*> m_virtualBuffers;  // addresses that came from VirtualAlloc
    bool m_bKeepsPages = false;           // a band's block: its buffers are kept for reuse
    BYTE* m_pStart = nullptr;
    BYTE* m_pEnd = nullptr;
    BYTE* m_pCapacityEnd = nullptr;
    BYTE* m_pCursor = nullptr;
};
