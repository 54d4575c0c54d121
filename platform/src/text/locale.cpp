// Locale information: the decimal separator of a locale's language, and character types.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "system/CallFailure.h"
#include "text/AnsiCodePage.h"
#include "winerror.h"
#include "winnls.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;

namespace {

// Primary languages whose numbers use a decimal comma: Czech, Danish, German, Greek, Spanish,
// Finnish, French, Hungarian, Italian, Dutch, Norwegian, Polish, Portuguese, Romanian, Russian,
// Croatian, Slovak, Swedish, Turkish, Ukrainian.
constexpr WORD DecimalCommaLanguages[] = {0x05, 0x06, 0x07, 0x08, 0x0A, 0x0B, 0x0C,
                                          0x0E, 0x10, 0x13, 0x14, 0x15, 0x16, 0x18,
                                          0x19, 0x1A, 0x1B, 0x1D, 0x1F, 0x22};

LCID ResolvedLocale(LCID locale) {
    constexpr LCID EnglishUnitedStates = 0x0409;
    const LCID language = locale & 0xFFFF;
    return language == LOCALE_USER_DEFAULT || language == LOCALE_SYSTEM_DEFAULT ||
                   language == LOCALE_NEUTRAL
               ? EnglishUnitedStates
               : locale;
}

// Characters whose first class set does not follow from the rules below (as Windows types
// them): the euro, trade mark and small tilde signs are of no class, the modifier circumflex a
// letter, the soft hyphen a control, the superscript digits digits, and the feminine and
// masculine ordinals and the micro sign letters.
struct TypeException {
    char32_t character;
    WORD type;
};
constexpr WORD Letter = C1_DEFINED | C1_ALPHA;
constexpr TypeException TypeExceptions[] = {
    {0x20AC, C1_DEFINED},
    {0x2122, C1_DEFINED},
    {0x02DC, C1_DEFINED},
    {0x02C6, Letter},
    {0x0192, Letter | C1_LOWER},
    {0x00AD, C1_DEFINED | C1_CNTRL | C1_PUNCT},
    {0x00B2, C1_DEFINED | C1_DIGIT | C1_PUNCT},
    {0x00B3, C1_DEFINED | C1_DIGIT | C1_PUNCT},
    {0x00B9, C1_DEFINED | C1_DIGIT | C1_PUNCT},
    {0x00AA, Letter | C1_LOWER | C1_PUNCT},
    {0x00BA, Letter | C1_LOWER | C1_PUNCT},
    {0x00B5, Letter | C1_LOWER | C1_PUNCT},
};

// The first class set of one Windows-1252 character, from its code point.
WORD CharacterTypeOf(unsigned char byte) {
    const char32_t c = AnsiCodePage::ToUnicode(byte);
    for (const TypeException& exception : TypeExceptions) {
        if (exception.character == c)
            return exception.type;
    }
    WORD type = C1_DEFINED;
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool space = (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0;
    const bool upper = AnsiCodePage::LowerCase(c) != c;
    const bool lower = AnsiCodePage::UpperCase(c) != c || c == 0xDF;
    const bool digit = c >= '0' && c <= '9';
    const bool alpha = upper || lower;
    if (control)
        type |= C1_CNTRL;
    if (space)
        type |= C1_SPACE;
    if (c == 0x09 || c == 0x20 || c == 0xA0)
        type |= C1_BLANK;
    if (upper)
        type |= C1_UPPER;
    if (lower)
        type |= C1_LOWER;
    if (alpha)
        type |= C1_ALPHA;
    if (digit)
        type |= C1_DIGIT;
    if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
        type |= C1_XDIGIT;
    if (!control && !space && !alpha && !digit)
        type |= C1_PUNCT;
    return type;
}

}  // namespace

BOOL WINAPI GetStringTypeExA(LCID Locale, DWORD dwInfoType, LPCSTR lpSrcStr, int cchSrc,
                             LPWORD lpCharType) try {
    static_cast<void>(Locale);
    if (lpSrcStr == nullptr || lpCharType == nullptr || cchSrc == 0 || cchSrc < -1) {
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    }
    if (dwInfoType != CT_CTYPE1) {
        return FailWith(ERROR_INVALID_FLAGS, FALSE);
    }
    const size_t count = cchSrc == -1 ? std::strlen(lpSrcStr) + 1 : static_cast<size_t>(cchSrc);
    for (size_t i = 0; i < count; ++i) {
        lpCharType[i] = CharacterTypeOf(static_cast<unsigned char>(lpSrcStr[i]));
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI GetStringTypeA(LCID Locale, DWORD dwInfoType, LPCSTR lpSrcStr, int cchSrc,
                           LPWORD lpCharType) try {
    return GetStringTypeExA(Locale, dwInfoType, lpSrcStr, cchSrc, lpCharType);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

int WINAPI GetLocaleInfoA(LCID Locale, DWORD LCType, LPSTR lpLCData, int cchData) try {
    const DWORD kind = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP);
    if (kind != LOCALE_SDECIMAL || cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
        return FailWith(ERROR_INVALID_PARAMETER, 0);
    }
    const WORD primary = static_cast<WORD>(ResolvedLocale(Locale) & 0x3FF);
    const bool comma = std::find(std::begin(DecimalCommaLanguages), std::end(DecimalCommaLanguages),
                                 primary) != std::end(DecimalCommaLanguages);
    const char* separator = comma ? "," : ".";
    const int needed = static_cast<int>(std::strlen(separator)) + 1;
    if (cchData == 0) {
        return needed;
    }
    if (cchData < needed) {
        return FailWith(ERROR_INSUFFICIENT_BUFFER, 0);
    }
    std::memcpy(lpLCData, separator, static_cast<size_t>(needed));
    return needed;
}
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)
