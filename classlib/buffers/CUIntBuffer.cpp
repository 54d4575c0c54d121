// CUIntBuffer: a CBuffer viewed as 32-bit unsigned values.
#include "buffers/CUIntBuffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

DWORD* CUIntBuffer::GetData() const {
    // The data lies behind a pointer-sized back pointer in a heap or virtual block, so it is
    // aligned for 32-bit values.
    return reinterpret_cast<DWORD*>(GetPtr());
}

// Without the assertion, leftover bytes are ignored: 10 bytes count as 2 values.
DWORD CUIntBuffer::GetCount() const {
    assert(GetSize() % 4 == 0 && "CUIntBuffer size is not a multiple of 4");
    return GetSize() / 4;
}

// Hides the byte version of the base class. Fill(1) stores the value 1 here, while a call through
// a CBuffer reference sets every byte and gives 0x01010101.
bool CUIntBuffer::Fill(DWORD value) {
    if (GetPtr() == nullptr || GetCount() == 0) {
        return false;
    }
    std::fill_n(GetData(), GetCount(), value);
    return true;
}

DWORD CUIntBuffer::Sum() const {
    DWORD sum = 0;
    for (DWORD index = 0; index < GetCount(); ++index) {
        // Unsigned addition wraps: 0xFFFFFFFF plus 2 gives 1.
        sum += GetData()[index];
    }
    return sum;
}

void CUIntBuffer::AddBytes(const BYTE* bytes, DWORD count) {
    if (bytes == nullptr) {
        return;
    }
    for (DWORD index = 0; index < std::min(count, GetCount()); ++index) {
        // The byte is widened without a sign, so 0xFF adds 255. Values behind the shorter run stay
        // unchanged.
        GetData()[index] += bytes[index];
    }
}

void CUIntBuffer::AddValues(const DWORD* values, DWORD count) {
    if (values == nullptr) {
        return;
    }
    for (DWORD index = 0; index < std::min(count, GetCount()); ++index) {
        GetData()[index] += values[index];
    }
}

// An empty other buffer passes a null pointer, which AddValues ignores. Adding a buffer to itself
// doubles each value.
void CUIntBuffer::Add(const CUIntBuffer& other) {
    AddValues(other.GetData(), other.GetCount());
}

void CUIntBuffer::SetFromBytes(const BYTE* bytes, DWORD count) {
    if (bytes == nullptr) {
        return;
    }
    for (DWORD index = 0; index < std::min(count, GetCount()); ++index) {
        GetData()[index] = bytes[index];
    }
}

void CUIntBuffer::SetValues(const DWORD* values, DWORD count) {
    DWORD given = std::min(count, GetCount());
    if (values == nullptr || given == 0) {
        return;
    }
    // memmove allows the source to be a part of this buffer's own values.
    std::memmove(GetData(), values, given * sizeof(DWORD));
}

// Unlike the base class Copy, this does not resize: a buffer of 3 values takes the first 3 of 5.
void CUIntBuffer::Copy(const CUIntBuffer& other) {
    SetValues(other.GetData(), other.GetCount());
}

DWORD CUIntBuffer::ToBytes(BYTE* bytes, DWORD count) const {
    if (bytes == nullptr) {
        return 0;
    }
    DWORD given = std::min(count, GetCount());
    for (DWORD index = 0; index < given; ++index) {
        // Larger values are cut, not limited to 255: 300 becomes 44.
        bytes[index] = static_cast<BYTE>(GetData()[index] & 0xFF);
    }
    return given;
}

DWORD CUIntBuffer::GetValues(DWORD* values, DWORD count) const {
    DWORD given = std::min(count, GetCount());
    if (values == nullptr || given == 0) {
        return 0;
    }
    std::memmove(values, GetData(), given * sizeof(DWORD));
    return given;
}

// The other buffer needs its count set beforehand, since an empty one receives nothing and the
// result is 0.
DWORD CUIntBuffer::CopyTo(CUIntBuffer& other) const {
    return GetValues(other.GetData(), other.GetCount());
}
