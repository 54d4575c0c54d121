// The decimal separator of the interface language.
#include "object/DecimalSeparator.h"

#include <cstring>

#include "entry/IsisRuntime.h"

int GetLocaleDecimalSeparator() {
    char separator[8] = {};
    const LCID locale = MAKELCID(IsisRuntime::CurrentLanguage(), SORT_DEFAULT);
    if (GetLocaleInfoA(locale, LOCALE_SDECIMAL, separator, sizeof separator) <= 1) {
        return -1;
    }
    return static_cast<unsigned char>(separator[0]);
}

namespace {

bool ReplaceFirst(char* text, bool toLocale) {
    if (text == nullptr) {
        return false;
    }
    const int separator = GetLocaleDecimalSeparator();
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

bool DecimalPointToLocale(char* text) {
    return ReplaceFirst(text, true);
}

bool DecimalPointFromLocale(char* text) {
    return ReplaceFirst(text, false);
}
