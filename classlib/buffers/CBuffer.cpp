// CBuffer: the class library's growable byte buffer with a back pointer in front of its data.
#include "buffers/CBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "buffers/ByteHelpers.h"
#include "files/CQorFile.h"
#include "buffers/MemoryRetryPolicy.h"
#include "windows.h"

namespace {

// Bytes given as a source may lie inside the buffer that is about to move; such bytes are
// copied aside first so that the move cannot pull them away.
std::vector<BYTE> CopyIfInside(const CBuffer& buffer, const void* bytes, DWORD count) {
    // The test runs against the whole capacity, not only the bytes in use. An empty result means
    // the caller can read from the original pointer.
    auto source = static_cast<const BYTE*>(bytes);
    const BYTE* start = buffer.GetPtr();
    if (start != nullptr && source >= start && source < start + buffer.GetBlock().capacity) {
        return std::vector<BYTE>(source, source + count);
    }
    return {};
}

}  // namespace

CBuffer::~CBuffer() {
    FreeMemory();
}

// An empty buffer is left alone.
void CBuffer::Invert() {
    if (m_block.data != nullptr && m_block.size != 0) {
        InvertBytes(m_block.data, m_block.size);
    }
}

// On success the block already points back to this buffer, but m_block is untouched. The caller
// must store the returned pointer together with the kind, because ReleaseBlock chooses how to free
// the block by its kind.
LPBYTE CBuffer::AllocateMemory(DWORD size, DWORD* capacity, DWORD* kind) {
    // The sum is formed in SIZE_T, and the extra bytes count towards the heap limit. With 8-byte
    // pointers, a size of 0x100000 gives a block of 0x100008 bytes, which is over the limit, is
    // rounded up to 0x110000 and reports a capacity of 0x10FFF8.
    SIZE_T blockLength = static_cast<SIZE_T>(size) + kBackPointerSize;
    DWORD blockKind = MEMORY_BLOCK_NONE;
    LPBYTE block = AllocateWithRetries(
        [&]() -> LPBYTE {
            // The lambda may run several times and changes blockLength. That is harmless, since
            // rounding a length that is already a multiple leaves it as it is.
            if (blockLength <= kLargestHeapBlock) {
                blockKind = MEMORY_BLOCK_HEAP;
                return new (std::nothrow) BYTE[blockLength];
            }
            blockLength =
                (blockLength + kVirtualGranularity - 1) / kVirtualGranularity * kVirtualGranularity;
            blockKind = MEMORY_BLOCK_VIRTUAL;
            return static_cast<LPBYTE>(
                VirtualAlloc(nullptr, blockLength, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        },
        "retry CBuffer::AllocateMemory\r\n");
    if (block == nullptr) {
        return nullptr;
    }
    CBuffer* self = this;
    std::memcpy(block, &self, kBackPointerSize);
    if (capacity != nullptr) {
        *capacity = static_cast<DWORD>(blockLength - kBackPointerSize);
    }
    if (kind != nullptr) {
        *kind = blockKind;
    }
    return block + kBackPointerSize;
}

void CBuffer::ReleaseBlock(const MemoryBlock& block) {
    if (block.data == nullptr) {
        return;
    }
    // The data pointer lies behind the back pointer, so the address that was allocated has to be
    // restored first. VirtualFree with MEM_RELEASE needs exactly that base address and a size of
    // 0.
    LPBYTE start = block.data - kBackPointerSize;
    if (block.kind == MEMORY_BLOCK_VIRTUAL) {
        VirtualFree(start, 0, MEM_RELEASE);
    } else if (block.kind == MEMORY_BLOCK_HEAP) {
        delete[] start;
    }
}

void CBuffer::FreeMemory() {
    ReleaseBlock(m_block);
    m_block = MemoryBlock{};
}

// The pointer must be the first data byte of a live block, since the bytes just in front of it are
// read unchecked. A detached block gives null until it is attached again.
CBuffer* CBuffer::FromPointer(const void* data) {
    if (data == nullptr) {
        return nullptr;
    }
    CBuffer* owner = nullptr;
    std::memcpy(&owner, static_cast<const BYTE*>(data) - kBackPointerSize, kBackPointerSize);
    return owner;
}

void CBuffer::SetBackPointer() {
    if (m_block.data != nullptr) {
        CBuffer* self = this;
        std::memcpy(m_block.data - kBackPointerSize, &self, kBackPointerSize);
    }
}

// Shrinking keeps the block: with a capacity of 100, SetSize(40) and then SetSize(80) reuse the
// same memory. Size 0 does release it. Bytes gained by growing are not cleared.
bool CBuffer::SetSize(DWORD size) {
    if (size == 0) {
        FreeMemory();
        return true;
    }
    if (size <= m_block.capacity) {
        m_block.size = size;
        return true;
    }
    // The new block is complete before the old one is released, so a failure loses nothing. Once
    // it succeeds, pointers taken earlier from GetPtr are no longer valid.
    MemoryBlock grown;
    grown.data = AllocateMemory(size, nullptr, &grown.kind);
    if (grown.data == nullptr) {
        // The old data and size stay as they were.
        return false;
    }
    if (m_block.data != nullptr) {
        std::memcpy(grown.data, m_block.data, m_block.size);
    }
    ReleaseBlock(m_block);
    // The rounding of a large block is not counted into the capacity.
    grown.size = size;
    grown.capacity = size;
    m_block = grown;
    return true;
}

bool CBuffer::Append(const CBuffer& other) {
    return Append(other.GetPtr(), other.GetSize());
}

bool CBuffer::Append(const void* bytes, DWORD count) {
    return Insert(m_block.size, bytes, count);
}

bool CBuffer::Copy(const CBuffer& other) {
    return Copy(other.GetPtr(), other.GetSize());
}

// A count of 0 is valid even with a null pointer and frees the block through SetSize(0).
bool CBuffer::Copy(const void* bytes, DWORD count) {
    if (bytes == nullptr && count != 0) {
        return false;
    }
    // This has to come before SetSize, which may release the block that the source bytes lie in.
    std::vector<BYTE> aside = CopyIfInside(*this, bytes, count);
    const void* source = aside.empty() ? bytes : aside.data();
    if (!SetSize(count)) {
        return false;
    }
    if (count != 0) {
        std::memmove(m_block.data, source, count);
    }
    return true;
}

bool CBuffer::Insert(DWORD position, const CBuffer& other) {
    return Insert(position, other.GetPtr(), other.GetSize());
}

// The position may equal the size, which is how Append uses it. The last check keeps oldSize +
// count from wrapping around 32 bits.
bool CBuffer::Insert(DWORD position, const void* bytes, DWORD count) {
    DWORD oldSize = m_block.size;
    if (position > oldSize || (bytes == nullptr && count != 0) || count > 0xFFFFFFFFu - oldSize) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    std::vector<BYTE> aside = CopyIfInside(*this, bytes, count);
    const void* source = aside.empty() ? bytes : aside.data();
    if (!SetSize(oldSize + count)) {
        return false;
    }
    // The tail has to move before the new bytes are written over its old place. With size 5,
    // position 2 and count 3, bytes 2 to 4 move to 5 to 7 and the source fills 2 to 4. The areas
    // can overlap, hence memmove.
    std::memmove(m_block.data + position + count, m_block.data + position, oldSize - position);
    std::memcpy(m_block.data + position, source, count);
    return true;
}

// A count that is too large is cut to what is there: with size 10, position 7 and count 5, three
// bytes go. The destination gets the removed bytes before the gap closes. Removing everything
// frees the block.
bool CBuffer::Remove(DWORD position, void* destination, DWORD count) {
    DWORD size = m_block.size;
    if (position > size) {
        return false;
    }
    count = std::min(count, size - position);
    if (destination != nullptr && count != 0) {
        std::memcpy(destination, m_block.data + position, count);
    }
    if (count != 0) {
        std::memmove(m_block.data + position, m_block.data + position + count,
                     size - position - count);
    }
    return SetSize(size - count);
}

bool CBuffer::Remove(DWORD position, DWORD count) {
    return Remove(position, nullptr, count);
}

// The result 0 stands for failure, but also for success with both buffers empty.
DWORD CBuffer::AppendAndGetSize(const CBuffer& other) {
    return Append(other) ? GetSize() : 0;
}

DWORD CBuffer::CopyAndGetSize(const CBuffer& other) {
    return Copy(other) ? GetSize() : 0;
}

void CBuffer::Detach(MemoryBlock* block) {
    if (m_block.data != nullptr) {
        // From here on FromPointer no longer leads to this buffer, which gives up the block.
        std::memset(m_block.data - kBackPointerSize, 0, kBackPointerSize);
    }
    if (block != nullptr) {
        *block = m_block;
    } else {
        // Nobody takes the block, so it is released rather than lost.
        ReleaseBlock(m_block);
    }
    m_block = MemoryBlock{};
}

// The block must have room for the back pointer in front of its data and carry the kind it was
// allocated with. This buffer frees it later.
void CBuffer::Attach(const MemoryBlock& block) {
    FreeMemory();
    m_block = block;
    SetBackPointer();
}

void CBuffer::Attach(CBuffer& other) {
    if (&other == this) {
        return;
    }
    MemoryBlock block;
    other.Detach(&block);
    Attach(block);
}

bool CBuffer::Fill(BYTE value) {
    if (m_block.data == nullptr || m_block.size == 0) {
        return false;
    }
    std::memset(m_block.data, value, m_block.size);
    return true;
}

// An empty file counts as success and leaves the buffer without a block. The previous content is
// given up before the read starts.
bool CBuffer::LoadFromFile(LPCSTR fileName) {
    CQorFile file;
    file.SetReadAccess().SetOpenExisting();
    if (file.Open(fileName) == nullptr) {
        return false;
    }
    DWORD size = file.GetSize();
    if (!SetSize(size)) {
        return false;
    }
    return size == 0 || file.Read(m_block.data, size) == size;
}

bool CBuffer::SaveToFile(LPCSTR fileName) const {
    CQorFile file;
    file.SetWriteAccess().SetCreateNew();
    if (file.Open(fileName) == nullptr) {
        return false;
    }
    // Success needs at least one byte in the buffer and a write of the full size.
    return m_block.size != 0 && file.Write(m_block.data, m_block.size) == m_block.size;
}
