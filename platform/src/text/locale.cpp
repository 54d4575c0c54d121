// Locale information: the decimal separator of a locale's language.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "system/CallFailure.h"
#include "winerror.h"
#include "winnls.h"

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

}  // namespace

int WINAPI GetLocaleInfoA(LCID Locale, DWORD LCType, LPSTR lpLCData, int cchData) {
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
