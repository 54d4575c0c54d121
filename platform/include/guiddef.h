// Globally unique identifiers: the 16-byte numbers that name COM classes (CLSID) and
// interfaces (IID).
#pragma once

#include <cstring>

#include "windef.h"

// Holds a 16-byte identifier as a plain value and compares two of them; both operators and the
// IsEqual macros end in IsEqualGUID, so equality is decided in one place.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
#define REFGUID const GUID&
#define REFIID const IID&
#define REFCLSID const CLSID&

inline bool IsEqualGUID(REFGUID first, REFGUID second) {
    // The integers go first, so identifiers that differ in Data1 never reach memcmp. Data4 needs
    // memcmp because == on two arrays would compare their addresses, not their bytes.
    return first.Data1 == second.Data1 && first.Data2 == second.Data2 &&
           first.Data3 == second.Data3 &&
           std::memcmp(first.Data4, second.Data4, sizeof first.Data4) == 0;
}
#define IsEqualIID(first, second) IsEqualGUID(first, second)
#define IsEqualCLSID(first, second) IsEqualGUID(first, second)

inline bool operator==(REFGUID first, REFGUID second) {
    return IsEqualGUID(first, second);
}
inline bool operator!=(REFGUID first, REFGUID second) {
    return !IsEqualGUID(first, second);
}

// The all-zero identifier: "no class".
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define CLSID_NULL GUID_NULL
#define IID_NULL GUID_NULL
