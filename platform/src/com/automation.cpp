// Automation values: length-prefixed strings (BSTR) and variants.
#include <cstring>
#include <limits>

#include "objbase.h"
#include "oleauto.h"

namespace {

// A BSTR points just past its 32-bit byte length.
constexpr size_t kLengthPrefix = sizeof(DWORD);

// Valid only for a non-null BSTR from SysAllocStringLen, as it reads the four bytes in front of
// the text.
DWORD& ByteLength(BSTR text) {
    return *reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(text) - kLengthPrefix);
}

size_t StringLength(const OLECHAR* text) {
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    // The byte length must fit the 32-bit prefix.
    constexpr UINT kMostCharacters = (std::numeric_limits<DWORD>::max() - 16) / sizeof(OLECHAR);
    if (ui > kMostCharacters)
        return nullptr;
    const size_t bytes = static_cast<size_t>(ui) * sizeof(OLECHAR);
    // With two-byte characters, a text of 3 takes 4 + 6 + 2 = 12 bytes and its prefix holds 6.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(kLengthPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    auto text = reinterpret_cast<BSTR>(block + kLengthPrefix);
    ByteLength(text) = static_cast<DWORD>(bytes);
    if (strIn != nullptr)
        std::memcpy(text, strIn, bytes);
    else
        std::memset(text, 0, bytes);
    // The terminator is not counted in the prefix. Copied text may itself contain zeros.
    text[ui] = 0;
    return text;
}

// Null stays null, while an empty string gives an allocated BSTR of length 0 that must be freed.
BSTR SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr)
        return nullptr;
    const size_t length = StringLength(psz);
    if (length > std::numeric_limits<UINT>::max())
        return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(length));
}

void SysFreeString(BSTR bstrString) {
    if (bstrString != nullptr)
        CoTaskMemFree(reinterpret_cast<BYTE*>(bstrString) - kLengthPrefix);
}

UINT SysStringByteLen(BSTR bstr) {
    return bstr == nullptr ? 0 : ByteLength(bstr);
}

// Taken from the prefix, so characters after an embedded zero count too.
UINT SysStringLen(BSTR pbstr) {
    return pbstr == nullptr ? 0 : ByteLength(pbstr) / static_cast<UINT>(sizeof(OLECHAR));
}

// Overwrites without releasing, so it suits fresh memory; a variant that owns something needs
// VariantClear.
void VariantInit(VARIANTARG* pvarg) {
    if (pvarg == nullptr)
        return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->llVal = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr)
        return E_INVALIDARG;
    switch (pvarg->vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I4:
            break;
        case VT_BSTR:
            SysFreeString(pvarg->bstrVal);
            break;
        case VT_UNKNOWN:
            if (pvarg->punkVal != nullptr)
                pvarg->punkVal->Release();
            break;
        default:
            // An unsupported type leaves the variant untouched, and whatever it holds stays with
            // the caller.
            return DISP_E_BADVARTYPE;
    }
    // Resetting to VT_EMPTY drops the stale pointer, so clearing twice does not free twice.
    VariantInit(pvarg);
    return S_OK;
}
