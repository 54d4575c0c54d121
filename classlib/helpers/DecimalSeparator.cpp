// The decimal separator of an interface language.
#include "helpers/DecimalSeparator.h"

#include <cstring>

// Looks up a language's decimal separator and swaps it with a point in place; both directions
// share one routine that exchanges a single byte, so the text keeps its length.
int GetLocaleDecimalSeparator(LANGID language) {
    char separator[8] = {};
    const LCID locale = MAKELCID(language, SORT_DEFAULT);
    // The count includes the terminating zero: 0 is a failure and 1 an empty separator.
    if (GetLocaleInfoA(locale, LOCALE_SDECIMAL, separator, sizeof separator) <= 1) {
        return -1;
    }
    // Unsigned, so that a byte of 0xFF cannot be taken for -1.
    return static_cast<unsigned char>(separator[0]);
}

namespace {

bool ReplaceFirst(char* text, LANGID language, bool toLocale) {
    if (text == nullptr) {
        return false;
    }
    const int separator = GetLocaleDecimalSeparator(language);
    if (separator < 0) {
        return false;
    }
    const char from = toLocale ? '.' : static_cast<char>(separator);
    const char to = toLocale ? static_cast<char>(separator) : '.';
    if (char* found = std::strchr(text, from)) {
        *found = to;
    }
    return true;
}

}  // namespace

bool DecimalPointToLocale(char* text, LANGID language) {
    return ReplaceFirst(text, language, true);
}

bool DecimalPointFromLocale(char* text, LANGID language) {
    return ReplaceFirst(text, language, false);
}
