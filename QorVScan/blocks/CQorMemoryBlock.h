// CQorMemoryBlock: a growable byte container with a cursor, the base of every command block,
// parameter list and sense record of the virtual scanner and the memory store of its image
// rasters. Buffers above 102,400 bytes are committed pages from the system's virtual memory
// (kept in a list, so that each goes back where it came from); smaller ones come from the heap,
// zero-filled. A resize allocates exactly the new size and never lets out-of-memory escape: it
// answers false with a trace line. At() beyond the size throws std::out_of_range.
#pragma once

#include <cstddef>
#include <vector>

#include "windows.h"

class CQorMemoryBlock {
public:
    static constexpr DWORD kVirtualMemoryThreshold = 102400;

    CQorMemoryBlock() = default;
    CQorMemoryBlock(const CQorMemoryBlock&) = delete;
    CQorMemoryBlock& operator=(const CQorMemoryBlock&) = delete;

    virtual ~CQorMemoryBlock();
    // 1: the memory store of a raster.
    virtual int GetType() const;
    // min(n, bytes after the cursor), from the cursor, which advances; 0 for a null
    // destination, no buffer or a cursor outside the data.
    virtual DWORD Read(void* destination, DWORD count);
    // The same towards the block; never grows it.
    virtual DWORD Write(const void* source, DWORD count);
    virtual DWORD ConsumingRead(void* destination, DWORD count);
    // n > 0: resize (cursor to the start); 0: size 0, capacity kept.
    virtual bool SetSize(DWORD size);
    virtual DWORD GetSize() const;
    virtual void Free();
    virtual BYTE* GetBuffer();
    // Takes `other` over (it is deleted in every case): its bytes go behind this block's end.
    // An empty other: true only when this block is empty too.
    virtual bool Append(CQorMemoryBlock* other);
    // A memory block has no chunks: null.
    virtual CQorMemoryBlock* DetachFirstChunk();
    virtual DWORD Remaining() const;
    // origin 0 start, 1 cursor, 2 end; the new cursor is clamped into the data; `moved` gets
    // the distance actually moved. False without data or for another origin.
    virtual bool Seek(LONGLONG offset, int origin, DWORD* moved = nullptr);
    // The byte at `index`; std::out_of_range when index >= size.
    virtual BYTE* At(DWORD index);
    // The block holds exactly these bytes; false for null, 0 bytes or a failed resize.
    virtual bool Assign(const void* source, DWORD count);
    virtual bool Assign(const CQorMemoryBlock& other);

    // Whether the current buffer came from the system's virtual memory (for tests and dumps).
    bool IsFromVirtualMemory() const;
    DWORD Capacity() const { return static_cast<DWORD>(m_pCapacityEnd - m_pStart); }

private:
    BYTE* Allocate(DWORD size);
    void Release(BYTE* buffer);
    bool Resize(DWORD size);

    std::vector<BYTE*> m_virtualBuffers;  // addresses that came from VirtualAlloc
    BYTE* m_pStart = nullptr;
    BYTE* m_pEnd = nullptr;
    BYTE* m_pCapacityEnd = nullptr;
    BYTE* m_pCursor = nullptr;
};
