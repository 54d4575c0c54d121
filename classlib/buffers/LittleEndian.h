// Reading and writing little-endian fields of byte layouts (file headers, registry values),
// one byte at a time, so that no layout depends on how the host stores its integers.
#pragma once

#include "windef.h"

inline void StoreWord(BYTE* at, WORD value) {
    at[0] = static_cast<BYTE>(value & 0xFF);
    at[1] = static_cast<BYTE>(value >> 8);
}

inline void StoreDword(BYTE* at, DWORD value) {
    for (int index = 0; index < 4; ++index) {
        at[index] = static_cast<BYTE>((value >> (8 * index)) & 0xFF);
    }
}

inline WORD LoadWord(const BYTE* at) {
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

inline DWORD LoadDword(const BYTE* at) {
    return static_cast<DWORD>(at[0]) | (static_cast<DWORD>(at[1]) << 8) |
           (static_cast<DWORD>(at[2]) << 16) | (static_cast<DWORD>(at[3]) << 24);
}

inline ULONGLONG LoadQword(const BYTE* at) {
    return static_cast<ULONGLONG>(LoadDword(at)) |
           (static_cast<ULONGLONG>(LoadDword(at + 4)) << 32);
}
