// CBuffer: the class library's growable byte buffer. Small blocks come from the heap, blocks
// over 1 MB from VirtualAlloc; a failed allocation is retried after a pause. In front of the
// data every block keeps a pointer back to its CBuffer, so a bare data pointer leads back to
// the buffer that owns it (FromPointer).
//
// CBuffer throws nothing: failures are null and false results.
#pragma once

#include "windef.h"

// The description of one memory block, always handled as one unit.
struct MemoryBlock {
    LPBYTE data = nullptr;    // the first data byte, behind the back pointer; null when none
    DWORD size = 0;           // bytes in use
    DWORD capacity = 0;       // bytes available behind the data address
    DWORD kind = 0;           // MemoryBlockKind
    HANDLE handle = nullptr;  // reserved for a kind of block that the library does not create
};

enum MemoryBlockKind : DWORD {
    MEMORY_BLOCK_NONE = 0,
    MEMORY_BLOCK_HEAP = 1,
    MEMORY_BLOCK_VIRTUAL = 2,
};

class CBuffer {
public:
    // The bytes in front of the data that hold the owner's address.
    static constexpr DWORD kBackPointerSize = sizeof(CBuffer*);
    // Blocks (data and back pointer) up to this length come from the heap.
    static constexpr SIZE_T kLargestHeapBlock = 0x100000;
    // Longer blocks are rounded up to whole multiples of this for VirtualAlloc.
    static constexpr SIZE_T kVirtualGranularity = 0x10000;

    CBuffer() = default;
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;
    virtual ~CBuffer();

    // Inverts every data byte.
    virtual void Invert();

    // A new block for `size` data bytes with the back pointer set; null when every attempt
    // failed. The block is not yet this buffer's: SetSize and Attach take it.
    LPBYTE AllocateMemory(DWORD size, DWORD* capacity, DWORD* kind);
    void FreeMemory();
    // The buffer that owns the data at `data`, read from the back pointer in front of it.
    static CBuffer* FromPointer(const void* data);

    bool SetSize(DWORD size);
    LPBYTE GetPtr() const { return m_block.data; }
    DWORD GetSize() const { return m_block.size; }
    const MemoryBlock& GetBlock() const { return m_block; }

    bool Append(const CBuffer& other);
    bool Append(const void* bytes, DWORD count);
    bool Copy(const CBuffer& other);
    bool Copy(const void* bytes, DWORD count);
    bool Insert(DWORD position, const CBuffer& other);
    bool Insert(DWORD position, const void* bytes, DWORD count);
    bool Remove(DWORD position, void* destination, DWORD count);
    bool Remove(DWORD position, DWORD count);
    DWORD AppendAndGetSize(const CBuffer& other);
    DWORD CopyAndGetSize(const CBuffer& other);

    // Hands the block to the caller (its back pointer cleared) and leaves this buffer empty.
    void Detach(MemoryBlock* block);
    // Frees this buffer's block and takes the given one (or the other buffer's).
    void Attach(const MemoryBlock& block);
    void Attach(CBuffer& other);

    bool Fill(BYTE value);
    bool Clear() { return Fill(0); }

    bool LoadFromFile(LPCSTR fileName);
    // The file must not exist yet.
    bool SaveToFile(LPCSTR fileName) const;

private:
    static void ReleaseBlock(const MemoryBlock& block);
    void SetBackPointer();

    MemoryBlock m_block;
};
