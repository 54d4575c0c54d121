// The basic OLE types: wide strings as COM passes them (OLECHAR, BSTR) and the variant type
// codes.
#pragma once

#include "windef.h"

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

// A length-prefixed wide string: the 32-bit byte length sits just before the characters, which
// are followed by a terminating zero. Made and freed only through SysAllocString and friends.
typedef OLECHAR* BSTR;

typedef WORD VARTYPE;
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_UNKNOWN = 13,
};
