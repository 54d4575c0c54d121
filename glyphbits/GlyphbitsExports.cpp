// The exports of Glyphbits.dll, by name and by ordinal, and its load entry, which records the
// library's own module handle (the module of its pictures). No exception leaves an export.
#include <new>

#include "Glyphbits.h"
#include "GlyphbitsRenderer.h"
#include "tovex/modules.h"

namespace {

// Leads the exported functions to a single renderer call. Most of them fill a parameter record,
// and SafeRender passes it on with the library's module handle and turns exceptions into error
// codes. The automatic variant repeats that call with smaller fonts until the text fits. The
// handle is set by LibraryEntry, which the loader runs before an export can be called.
HMODULE ownModule = nullptr;  // written once, while the library is loaded

// Its address is inside this library, so it leads to the library's own module.
const char anchor = 0;

__attribute__((constructor)) void LibraryEntry() {
    // The first flag makes the call take the anchor as an address instead of a name. The second
    // leaves the reference count alone, so the library does not keep itself loaded and owes no
    // FreeLibrary.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        &anchor, &ownModule);
}

struct AutoAttempt {
    LONG fontHeight;
    LONG charExtra;
};
// The order is the preference: the first entry that does not truncate the text wins, so taller
// fonts stand first. The heights from 11 down come with an extra spacing of 2.
constexpr AutoAttempt kAutoAttempts[] = {{16, 0}, {15, 0}, {14, 0}, {13, 0},
                                         {12, 0}, {11, 2}, {10, 2}, {9, 2}};

DWORD SafeRender(GlyphbitsParams* record) {
    try {
        return glyphbits::Render(record, ownModule);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_INVALID_FUNCTION;
    }
}

}  // namespace

extern "C" {

TOVEX_EXPORT DWORD WINAPI Glyphbits(LPBYTE lpBits, LPCSTR lpszText, LPCSTR lpszFace, LONG nCharSet,
                                    LONG nFontHeight, LONG nWidth, LONG nHeight,
                                    LONG nBytesPerLine) {
    return GlyphbitsEx(nullptr, nullptr, lpBits, lpszText, lpszFace, nCharSet, nFontHeight, nWidth,
                       nHeight, nBytesPerLine);
}

TOVEX_EXPORT DWORD WINAPI GlyphbitsEx(HINSTANCE hInstance, LPCSTR lpszBitmap, LPBYTE lpBits,
                                      LPCSTR lpszText, LPCSTR lpszFace, LONG nCharSet,
                                      LONG nFontHeight, LONG nWidth, LONG nHeight,
                                      LONG nBytesPerLine) {
    // The braces zero the fields that are not assigned below, such as nCharExtra.
    GlyphbitsParams record{};
    record.cbSize = GLYPHBITS_PARAMS_SIZE_FULL;
    record.hInstance = hInstance;
    record.lpszBitmap = lpszBitmap;
    record.lpBits = lpBits;
    record.lpszText = lpszText;
    record.lpszFace = lpszFace;
    record.nCharSet = nCharSet;
    record.nFontHeight = nFontHeight;
    record.nWidth = nWidth;
    record.nHeight = nHeight;
    record.nBytesPerLine = nBytesPerLine;
    return SafeRender(&record);
}

TOVEX_EXPORT DWORD WINAPI GlyphbitsIndirect(GlyphbitsParams* lpParams) {
    // The caller's record goes on unchanged, so its cbSize is the caller's to set; the other
    // exports fill it in themselves.
    return SafeRender(lpParams);
}

TOVEX_EXPORT DWORD WINAPI GlyphbitsAuto(LPBYTE lpBits, LPCSTR lpszText, LPCSTR lpszFace,
                                        LONG nCharSet, LONG nWidth, LONG nHeight,
                                        LONG nBytesPerLine) {
    for (const AutoAttempt& attempt : kAutoAttempts) {
        // A fresh record for each attempt, so that no field carries over from the one before.
        GlyphbitsParams record{};
        record.cbSize = GLYPHBITS_PARAMS_SIZE_FULL;
        record.lpBits = lpBits;
        record.lpszText = lpszText;
        record.lpszFace = lpszFace;
        record.nCharSet = nCharSet;
        record.nFontHeight = attempt.fontHeight;
        record.nWidth = nWidth;
        record.nHeight = nHeight;
        record.nBytesPerLine = nBytesPerLine;
        record.nCharExtra = attempt.charExtra;
        const DWORD result = SafeRender(&record);
        // Only truncation leads to the next entry. Success and other errors return at once: if
        // heights 16 to 13 truncate and 12 does not, the fifth result is the answer.
        if (result != GLYPHBITS_TEXT_TRUNCATED)
            return result;
    }
    // Reached only when every entry of the table has truncated the text.
    return GLYPHBITS_NO_FONT_FITS;
}

// Callers that bind by ordinal depend on these numbers, so an existing one must keep its function.
// The entry with 0 and a null name closes the table.
const TovexOrdinalEntry TovexOrdinalTable[] = {
    {1, "Glyphbits"},     {2, "GlyphbitsEx"}, {3, "GlyphbitsIndirect"},
    {4, "GlyphbitsAuto"}, {0, nullptr},
};
}
