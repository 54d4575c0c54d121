// The memory block: allocation rule, resize, cursor operations and append.
#include "blocks/CQorMemoryBlock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "trace/CQorTrace.h"

namespace {

// Band buffers given back, kept for the next band of the same size. The bands of a page are
// all one size, so each band takes the pages a band before it gave back instead of having the
// system map and fault in new ones (on a virtual machine that cost more than the page's data).
// The buffer given back last is taken first: it is the one most likely still in the cache. Up
// to 64 buffers (a page's bands while the scan thread runs ahead of the reader) and a bounded
// total are kept; the rest go back to the system at once. Shared by every thread (the scan
// thread allocates bands, the reader frees them).
class PagePool {
public:
    BYTE* Take(DWORD size) {
        std::lock_guard lock(m_Lock);
        for (std::size_t i = m_Count; i-- > 0;) {
            if (m_Entries[i].size == size) {
                BYTE* buffer = m_Entries[i].buffer;
                std::copy(m_Entries.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          m_Entries.begin() + static_cast<std::ptrdiff_t>(m_Count),
                          m_Entries.begin() + static_cast<std::ptrdiff_t>(i));
                m_Entries[--m_Count] = Entry{};
                m_Bytes -= size;
                return buffer;
            }
        }
        return nullptr;
    }
    // False when the pool is full: the caller frees the buffer.
    bool Keep(BYTE* buffer, DWORD size) {
        std::lock_guard lock(m_Lock);
        if (std::uint64_t{m_Bytes} + size > kMostBytes || m_Count == m_Entries.size())
            return false;
        m_Entries[m_Count++] = Entry{buffer, size};
        m_Bytes += size;
        return true;
    }

    // Every kept buffer, handed over.
    std::vector<BYTE*> TakeAll() {
        std::lock_guard lock(m_Lock);
        std::vector<BYTE*> buffers;
        for (std::size_t i = 0; i < m_Count; ++i)
            buffers.push_back(m_Entries[i].buffer);
        m_Entries.fill(Entry{});
        m_Count = 0;
        m_Bytes = 0;
        return buffers;
    }

private:
    static constexpr std::uint64_t kMostBytes = 64u << 20;
    struct Entry {
        BYTE* buffer = nullptr;
        DWORD size = 0;
    };
    std::mutex m_Lock;
    std::array<Entry, 64> m_Entries{};  // the first m_Count in use, the newest last
    std::size_t m_Count = 0;
    std::uint64_t m_Bytes = 0;
};

PagePool& Pool() {
    static PagePool pool;
    return pool;
}

}  // namespace

CQorMemoryBlock::~CQorMemoryBlock() {
    Release(m_pStart, Capacity());
}

int CQorMemoryBlock::GetType() const {
    return 1;
}

BYTE* CQorMemoryBlock::Allocate(DWORD size, bool zeroed) {
    if (size > kVirtualMemoryThreshold) {
        // Only a band (not zero-filled) takes a kept buffer.
        BYTE* buffer = zeroed ? nullptr : Pool().Take(size);
        if (buffer == nullptr) {
            buffer = static_cast<BYTE*>(
                VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
            if (buffer == nullptr)
                throw std::bad_alloc();
        }
        try {
            m_virtualBuffers.push_back(buffer);
        } catch (...) {
            VirtualFree(buffer, 0, MEM_RELEASE);
            throw;
        }
        return buffer;
    }
    auto* buffer = new BYTE[size];
    if (zeroed)
        std::memset(buffer, 0, size);
    return buffer;
}

void CQorMemoryBlock::Release(BYTE* buffer, DWORD capacity) {
    if (buffer == nullptr)
        return;
    const auto found = std::find(m_virtualBuffers.begin(), m_virtualBuffers.end(), buffer);
    if (found != m_virtualBuffers.end()) {
        m_virtualBuffers.erase(found);
        if (!m_bKeepsPages || !Pool().Keep(buffer, capacity))
            VirtualFree(buffer, 0, MEM_RELEASE);
        return;
    }
    delete[] buffer;
}

bool CQorMemoryBlock::IsFromVirtualMemory() const {
    return m_pStart != nullptr && std::find(m_virtualBuffers.begin(), m_virtualBuffers.end(),
                                            m_pStart) != m_virtualBuffers.end();
}

bool CQorMemoryBlock::Resize(DWORD size, bool zeroed) {
    if (m_pStart != nullptr && size <= Capacity()) {
        m_pEnd = m_pStart + size;
        m_pCursor = m_pStart;
        return m_pEnd != m_pStart;
    }
    try {
        BYTE* buffer = Allocate(size, zeroed);
        const DWORD kept = std::min(size, GetSize());
        if (kept > 0)
            std::memcpy(buffer, m_pStart, kept);
        Release(m_pStart, Capacity());
        m_pStart = buffer;
        m_pEnd = buffer + size;
        m_pCapacityEnd = m_pEnd;
        m_pCursor = m_pStart;
    } catch (const std::exception& error) {
        CQorTrace::Get().Trace("error :[%s]size =[%u]", error.what(), static_cast<unsigned>(size));
        return false;
    }
    return m_pEnd != m_pStart;
}

DWORD CQorMemoryBlock::Read(void* destination, DWORD count) {
    if (destination == nullptr || m_pStart == nullptr || m_pCursor < m_pStart ||
        m_pCursor >= m_pEnd)
        return 0;
    const DWORD copied = std::min(count, Remaining());
    std::memcpy(destination, m_pCursor, copied);
    m_pCursor += copied;
    return copied;
}

DWORD CQorMemoryBlock::Write(const void* source, DWORD count) {
    if (source == nullptr || m_pStart == nullptr || m_pCursor < m_pStart || m_pCursor >= m_pEnd)
        return 0;
    const DWORD copied = std::min(count, Remaining());
    std::memmove(m_pCursor, source, copied);
    m_pCursor += copied;
    return copied;
}

DWORD CQorMemoryBlock::ConsumingRead(void* destination, DWORD count) {
    return Read(destination, count);
}

bool CQorMemoryBlock::SetSize(DWORD size) {
    if (size == 0) {
        m_pEnd = m_pStart;
        m_pCursor = m_pStart;
        return true;
    }
    return Resize(size, true);
}

bool CQorMemoryBlock::SetSizeForOverwrite(DWORD size) {
    m_bKeepsPages = true;
    if (size == 0)
        return SetSize(0);
    return Resize(size, false);
}

void CQorMemoryBlock::ReleaseKeptBuffers() {
    for (BYTE* buffer : Pool().TakeAll())
        VirtualFree(buffer, 0, MEM_RELEASE);
}

DWORD CQorMemoryBlock::GetSize() const {
    return static_cast<DWORD>(m_pEnd - m_pStart);
}

void CQorMemoryBlock::Free() {
    Release(m_pStart, Capacity());
    m_pStart = m_pEnd = m_pCapacityEnd = m_pCursor = nullptr;
}

BYTE* CQorMemoryBlock::GetBuffer() {
    return m_pStart;
}

bool CQorMemoryBlock::Append(CQorStore* other) {
    if (other == nullptr)
        return false;
    const DWORD added = other->GetSize();
    if (added == 0) {
        delete other;
        return GetSize() == 0;
    }
    const DWORD oldSize = GetSize();
    DWORD newSize = 0;
    bool appended = false;
    if (!__builtin_add_overflow(oldSize, added, &newSize) && Resize(newSize, true)) {
        m_pCursor = m_pStart + oldSize;
        appended = other->Seek(0, 0) && other->Read(m_pCursor, added) == added;
        m_pCursor = m_pStart;
        if (!appended)
            m_pEnd = m_pStart + oldSize;
    }
    delete other;
    return appended;
}

CQorStore* CQorMemoryBlock::DetachFirstChunk() {
    return nullptr;
}

DWORD CQorMemoryBlock::Tell() const {
    return static_cast<DWORD>(m_pCursor - m_pStart);
}

DWORD CQorMemoryBlock::Remaining() const {
    if (m_pCursor == nullptr || m_pCursor >= m_pEnd)
        return 0;
    return static_cast<DWORD>(m_pEnd - m_pCursor);
}

bool CQorMemoryBlock::Seek(LONGLONG offset, int origin, DWORD* moved) {
    if (m_pStart == nullptr)
        return false;
    LONGLONG base = 0;
    switch (origin) {
        case 0:
            base = 0;
            break;
        case 1:
            base = m_pCursor - m_pStart;
            break;
        case 2:
            base = GetSize();
            break;
        default:
            return false;
    }
    LONGLONG target = base;
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? 0 : GetSize();
    target = std::clamp<LONGLONG>(target, 0, GetSize());
    const LONGLONG before = m_pCursor - m_pStart;
    m_pCursor = m_pStart + target;
    if (moved != nullptr)
        *moved = static_cast<DWORD>(target > before ? target - before : before - target);
    return true;
}

BYTE* CQorMemoryBlock::At(DWORD index) {
    if (index >= GetSize())
        throw std::out_of_range("CQorMemoryBlock::At");
    return m_pStart + index;
}

bool CQorMemoryBlock::Assign(const void* source, DWORD count) {
    if (source == nullptr || count == 0)
        return false;
    // The source may lie inside this block's own buffer: keep it until the copy is done.
    if (m_pStart != nullptr && static_cast<const BYTE*>(source) >= m_pStart &&
        static_cast<const BYTE*>(source) < m_pCapacityEnd) {
        try {
            std::vector<BYTE> copy(static_cast<const BYTE*>(source),
                                   static_cast<const BYTE*>(source) + count);
            return Assign(copy.data(), count);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (!Resize(count, true))
        return false;
    std::memcpy(m_pStart, source, count);
    return true;
}

bool CQorMemoryBlock::Assign(const CQorMemoryBlock& other) {
    if (&other == this)
        return GetSize() > 0;
    return Assign(other.m_pStart, other.GetSize());
}
