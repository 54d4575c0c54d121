// The list store and the temporary-file store.
#include "raster/CQorStores.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Clamped target of a seek; false for an unknown origin.
bool SeekTarget(LONGLONG offset, int origin, DWORD position, DWORD size, DWORD* target) {
    // The sum is done in 64 bits, so going back past the start does not wrap: position 100 with
    // origin 1 and offset -300 gives -200, which is clamped to 0. The upper limit is the size
    // itself, so the end is a valid position.
    LONGLONG base = 0;
    if (origin == 1)
        base = position;
    else if (origin == 2)
        base = size;
    else if (origin != 0)
        return false;
    LONGLONG wanted = 0;
    // An overflowing sum goes to the limit in the direction of the offset.
    if (__builtin_add_overflow(base, offset, &wanted))
        wanted = offset < 0 ? 0 : size;
    *target = static_cast<DWORD>(std::clamp<LONGLONG>(wanted, 0, size));
    return true;
}

// Unflushed bytes a file store tolerates; the write that takes the count above this flushes the
// file.
constexpr DWORD kFlushAfter = 1024;

}  // namespace

// --- List store ---

CQorListStore::~CQorListStore() {
    // The list owns its blocks, whatever type of store they are.
    for (CQorStore* block : m_Blocks)
        delete block;
}

// Summed at each call rather than cached, since blocks come, go and shrink in several methods.
DWORD CQorListStore::GetSize() const {
    DWORD size = 0;
    for (const CQorStore* block : m_Blocks)
        size += block->GetSize();
    return size;
}

// A null destination selects writing, so exactly one of the two pointers is set. Example with
// blocks of 100 and 50 bytes, position 80 and count 40: 20 bytes come from offset 80 of the first
// block, 20 from the start of the second, and the position ends at 120. Past the last block the
// count just falls short; a write does not enlarge the list.
DWORD CQorListStore::Transfer(BYTE* destination, const BYTE* source, DWORD count) {
    DWORD done = 0;
    DWORD blockStart = 0;
    for (CQorStore* block : m_Blocks) {
        const DWORD blockSize = block->GetSize();
        const DWORD blockEnd = blockStart + blockSize;
        if (done < count && m_dwPosition < blockEnd && m_dwPosition >= blockStart) {
            const DWORD inside = m_dwPosition - blockStart;
            const DWORD wanted = std::min(count - done, blockSize - inside);
            if (!block->Seek(inside, 0))
                break;
            const DWORD moved = destination != nullptr ? block->Read(destination + done, wanted)
                                                       : block->Write(source + done, wanted);
            done += moved;
            m_dwPosition += moved;
            // Going on after a short transfer would leave a gap in the caller's data.
            if (moved < wanted)
                break;
        }
        blockStart = blockEnd;
    }
    return done;
}

DWORD CQorListStore::Read(void* destination, DWORD count) {
    if (destination == nullptr)
        return 0;
    return Transfer(static_cast<BYTE*>(destination), nullptr, count);
}

DWORD CQorListStore::Write(const void* source, DWORD count) {
    if (source == nullptr)
        return 0;
    return Transfer(nullptr, static_cast<const BYTE*>(source), count);
}

DWORD CQorListStore::ConsumingRead(void* destination, DWORD count) {
    const DWORD read = Read(destination, count);
    // Frees the blocks that lie wholly before the position and counts the position from the new
    // front: at 120 with a first block of 100, that block goes and the position becomes 20. A
    // partly read block stays. GetSize shrinks accordingly.
    while (!m_Blocks.empty() && m_Blocks.front()->GetSize() <= m_dwPosition) {
        m_dwPosition -= m_Blocks.front()->GetSize();
        delete m_Blocks.front();
        m_Blocks.pop_front();
    }
    return read;
}

bool CQorListStore::SetSize(DWORD size) {
    const DWORD current = GetSize();
    if (size > current) {
        auto block = std::make_unique<CQorMemoryBlock>();
        if (!block->SetSize(size - current))
            return false;
        m_Blocks.push_back(block.release());
    } else {
        // Shrinking blocks of 100 and 50 to 80 leaves an excess of 70: the last block goes, then
        // the first is cut by the remaining 20. An equal size ends here with nothing to do.
        DWORD excess = current - size;
        while (excess > 0 && !m_Blocks.empty()) {
            CQorStore* last = m_Blocks.back();
            if (last->GetSize() <= excess) {
                excess -= last->GetSize();
                delete last;
                m_Blocks.pop_back();
            } else {
                if (!last->SetSize(last->GetSize() - excess))
                    return false;
                excess = 0;
            }
        }
    }
    // The old position may now lie behind the end.
    m_dwPosition = std::min(m_dwPosition, size);
    return true;
}

bool CQorListStore::Seek(LONGLONG offset, int origin, DWORD* moved) {
    DWORD target = 0;
    if (!SeekTarget(offset, origin, m_dwPosition, GetSize(), &target))
        return false;
    if (moved != nullptr)
        *moved = target > m_dwPosition ? target - m_dwPosition : m_dwPosition - target;
    m_dwPosition = target;
    return true;
}

BYTE* CQorListStore::GetBuffer() {
    if (m_Blocks.empty())
        return nullptr;
    // A single file store does not qualify, since it has no buffer; it is read into memory by the
    // merge below.
    if (m_Blocks.size() == 1 && m_Blocks.front()->GetType() == 1)
        return m_Blocks.front()->GetBuffer();
    auto merged = std::make_unique<CQorMemoryBlock>();
    const DWORD size = GetSize();
    if (size == 0 || !merged->SetSize(size))
        return nullptr;
    // Read works from the shared position, so it is set to the start for the merge and then
    // restored for the caller.
    const DWORD position = m_dwPosition;
    m_dwPosition = 0;
    const DWORD read = Read(merged->GetBuffer(), size);
    m_dwPosition = position;
    if (read != size)
        return nullptr;
    // The blocks go only after every byte has been merged, so a failed read leaves the list
    // intact. Until then the data is held twice.
    for (CQorStore* block : m_Blocks)
        delete block;
    m_Blocks.clear();
    m_Blocks.push_back(merged.release());
    return m_Blocks.front()->GetBuffer();
}

// Takes ownership in every case: the store is linked, or deleted when it is empty or cannot be
// linked. The position does not move.
bool CQorListStore::Append(CQorStore* other) {
    if (other == nullptr)
        return false;
    if (other->GetSize() == 0) {
        delete other;
        return true;
    }
    try {
        m_Blocks.push_back(other);
    } catch (const std::bad_alloc&) {
        delete other;
        return false;
    }
    return true;
}

CQorStore* CQorListStore::DetachFirstChunk() {
    if (m_Blocks.empty())
        return nullptr;
    CQorStore* first = m_Blocks.front();
    m_Blocks.pop_front();
    // Positions count from the new front: 120 becomes 20 after a block of 100 leaves, and a
    // position inside that block becomes 0. The caller owns the block.
    m_dwPosition = m_dwPosition > first->GetSize() ? m_dwPosition - first->GetSize() : 0;
    return first;
}

// --- File store ---

CQorFileStore::~CQorFileStore() {
    if (m_hFile != INVALID_HANDLE_VALUE) {
        // Closed before deletion, because the file is open without sharing and Windows would
        // refuse to delete it.
        CloseHandle(m_hFile);
        DeleteFileA(m_FileName.c_str());
    }
}

bool CQorFileStore::Open() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        return true;
    char folder[MAX_PATH + 1] = {};
    char name[MAX_PATH + 1] = {};
    // A result as large as the buffer means the path did not fit. GetTempFileNameA, given 0,
    // creates the file to reserve its name, which is why CREATE_ALWAYS follows and a failed open
    // still deletes it.
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder || GetTempFileNameA(folder, "CA", 0, name) == 0)
        return false;
    m_hFile = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return false;
    }
    m_FileName = name;
    return true;
}

bool CQorFileStore::SetSize(DWORD size) {
    if (!Open())
        return false;
    // Only the logical size is recorded; the file itself grows when bytes are written. Write stops
    // at this size, so it has to be set first.
    m_dwSize = size;
    m_dwPosition = 0;
    return true;
}

DWORD CQorFileStore::Read(void* destination, DWORD count) {
    if (destination == nullptr || m_hFile == INVALID_HANDLE_VALUE || m_dwPosition >= m_dwSize)
        return 0;
    const DWORD wanted = std::min(count, m_dwSize - m_dwPosition);
    // Seek changes only m_dwPosition, so each transfer places the file pointer itself.
    LARGE_INTEGER at{};
    at.QuadPart = m_dwPosition;
    DWORD read = 0;
    if (!SetFilePointerEx(m_hFile, at, nullptr, FILE_BEGIN) ||
        !ReadFile(m_hFile, destination, wanted, &read, nullptr))
        return 0;
    m_dwPosition += read;
    return read;
}

DWORD CQorFileStore::Write(const void* source, DWORD count) {
    if (source == nullptr || m_hFile == INVALID_HANDLE_VALUE || m_dwPosition >= m_dwSize)
        return 0;
    // Cut at the logical size: a write never extends the store, and the caller sees a short count.
    const DWORD wanted = std::min(count, m_dwSize - m_dwPosition);
    LARGE_INTEGER at{};
    at.QuadPart = m_dwPosition;
    DWORD written = 0;
    if (!SetFilePointerEx(m_hFile, at, nullptr, FILE_BEGIN) ||
        !WriteFile(m_hFile, source, wanted, &written, nullptr))
        return 0;
    m_dwPosition += written;
    m_dwUnflushed += written;
    if (m_dwUnflushed > kFlushAfter) {
        FlushFileBuffers(m_hFile);
        m_dwUnflushed = 0;
    }
    return written;
}

DWORD CQorFileStore::ConsumingRead(void* /*destination*/, DWORD /*count*/) {
    return 0;
}

bool CQorFileStore::Seek(LONGLONG offset, int origin, DWORD* moved) {
    DWORD target = 0;
    // Until SetSize or Append has created the file, every seek fails.
    if (m_hFile == INVALID_HANDLE_VALUE ||
        !SeekTarget(offset, origin, m_dwPosition, m_dwSize, &target))
        return false;
    if (moved != nullptr)
        *moved = target > m_dwPosition ? target - m_dwPosition : m_dwPosition - target;
    m_dwPosition = target;
    return true;
}

bool CQorFileStore::Append(CQorStore* other) {
    // Holding the store here deletes it on every way out, success or failure.
    std::unique_ptr<CQorStore> taken(other);
    if (!taken)
        return false;
    const DWORD added = taken->GetSize();
    if (added == 0)
        return true;
    DWORD newSize = 0;
    if (!Open() || __builtin_add_overflow(m_dwSize, added, &newSize))
        return false;
    const DWORD oldSize = m_dwSize;
    // Raised before writing, since Write accepts nothing beyond the logical size; the position
    // goes to the old end.
    m_dwSize = newSize;
    m_dwPosition = oldSize;
    bool written = false;
    // A memory block is written straight from its buffer; other stores are first read whole into a
    // scratch buffer.
    if (BYTE* buffer = taken->GetType() == 1 ? taken->GetBuffer() : nullptr) {
        written = Write(buffer, added) == added;
    } else {
        try {
            std::vector<BYTE> bytes(added);
            written = taken->Seek(0, 0) && taken->Read(bytes.data(), added) == added &&
                      Write(bytes.data(), added) == added;
        } catch (const std::bad_alloc&) {
            written = false;
        }
    }
    // Bytes of a failed append may remain in the file, but they lie beyond the restored size,
    // where Read does not reach.
    if (!written)
        m_dwSize = oldSize;
    m_dwPosition = 0;
    return written;
}
