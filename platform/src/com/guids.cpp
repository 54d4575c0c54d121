// Class and interface identifiers: the root interfaces' identifiers and the identifier texts.
#include <string>

#include "com/GuidText.h"
#include "objbase.h"
#include "system/ExportBoundary.h"

// Defines the two root interface identifiers and converts identifiers between GUIDs and wide text.
// Incoming text is narrowed to ASCII and parsed by ParseGuidText; CLSIDFromString and
// IIDFromString share that path and differ only in the error for malformed text. Outgoing text
// comes from GuidText and is widened one character at a time.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// The identifier text as ASCII; anything beyond 38 characters or outside ASCII cannot be one.
std::string NarrowIdentifierText(LPCOLESTR text) {
    std::string narrow;
    for (; *text != 0; ++text) {
        // Stops early on long input. The exact length is left to ParseGuidText, which also refuses
        // the empty result.
        if (*text > 0x7F || narrow.size() > 38)
            return {};
        narrow.push_back(static_cast<char>(*text));
    }
    return narrow;
}

HRESULT IdentifierFromString(LPCOLESTR text, GUID* identifier) {
    if (identifier == nullptr)
        return E_INVALIDARG;
    // Null text is not an error: it stands for the all-zero identifier.
    if (text == nullptr) {
        *identifier = GUID_NULL;
        return S_OK;
    }
    std::optional<GUID> parsed = tovex::platform::ParseGuidText(NarrowIdentifierText(text));
    // The output keeps its old value on this failure.
    if (!parsed)
        return CO_E_CLASSSTRING;
    *identifier = *parsed;
    return S_OK;
}

}  // namespace

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) try {
    return IdentifierFromString(lpsz, pclsid);
}
TOVEX_HRESULT_AT_BOUNDARY()

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) try {
    HRESULT result = IdentifierFromString(lpsz, lpiid);
    return result == CO_E_CLASSSTRING ? E_INVALIDARG : result;
}
TOVEX_HRESULT_AT_BOUNDARY()

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    std::string text = tovex::platform::GuidText(rguid);
    const int needed = static_cast<int>(text.size()) + 1;
    // 39 characters are needed with the terminator. A smaller buffer gets nothing written, not a
    // shortened text.
    if (lpsz == nullptr || cchMax < needed)
        return 0;
    for (size_t index = 0; index < text.size(); ++index)
        lpsz[index] = static_cast<OLECHAR>(text[index]);
    lpsz[text.size()] = 0;
    return needed;
}
