// CUIntBuffer: a CBuffer whose bytes are 32-bit unsigned values: the counters, sums and tables
// of the page filters. Every operation between two value runs works on the shorter of them.
#pragma once

#include "buffers/CBuffer.h"

class CUIntBuffer : public CBuffer {
public:
    bool SetCount(DWORD count) { return count <= 0x3FFFFFFFu && SetSize(count * 4); }
    DWORD* GetData() const;
    DWORD GetCount() const;

    // Every value becomes `value`.
    bool Fill(DWORD value);
    // The sum of all values, modulo 2^32.
    DWORD Sum() const;
    // value i += byte i / other value i.
    void AddBytes(const BYTE* bytes, DWORD count);
    void AddValues(const DWORD* values, DWORD count);
    void Add(const CUIntBuffer& other);
    // value i = byte i / other value i.
    void SetFromBytes(const BYTE* bytes, DWORD count);
    void SetValues(const DWORD* values, DWORD count);
    void Copy(const CUIntBuffer& other);
    // byte i = the low 8 bits of value i; returns the number of values given out.
    DWORD ToBytes(BYTE* bytes, DWORD count) const;
    // Copies values out (into the other buffer's values, up to its count).
    DWORD GetValues(DWORD* values, DWORD count) const;
    DWORD CopyTo(CUIntBuffer& other) const;
};
