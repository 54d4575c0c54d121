// OLE Automation values: BSTR strings and VARIANTs holding a 32-bit number or a string.
#pragma once

#include "unknwn.h"
#include "wtypes.h"

// A tagged value, laid out as on 64-bit Windows (24 bytes): the type, three reserved words, the
// value.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        PVOID byref;
        BYTE reserved[16];
    };
};
typedef VARIANT* LPVARIANT;
typedef VARIANT VARIANTARG;

#define V_VT(variant) ((variant)->vt)
#define V_I4(variant) ((variant)->lVal)
#define V_BSTR(variant) ((variant)->bstrVal)
#define V_UNKNOWN(variant) ((variant)->punkVal)

// Copies the string up to its terminating zero; null for a null string or no memory.
WINOLEAPI_(BSTR) SysAllocString(const OLECHAR* psz);
// `ui` characters, copied from `strIn` when it is not null, else zeros; always terminated.
WINOLEAPI_(BSTR) SysAllocStringLen(const OLECHAR* strIn, UINT ui);
WINOLEAPI_(void) SysFreeString(BSTR bstrString);
// Characters (not bytes) of the string, 0 for a null string.
WINOLEAPI_(UINT) SysStringLen(BSTR pbstr);
WINOLEAPI_(UINT) SysStringByteLen(BSTR bstr);

WINOLEAPI_(void) VariantInit(VARIANTARG* pvarg);
// Frees what the variant owns (the string, a reference) and leaves it VT_EMPTY;
// DISP_E_BADVARTYPE for a type this stand-in does not know, the variant untouched.
WINOLEAPI VariantClear(VARIANTARG* pvarg);
