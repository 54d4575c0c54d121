// Numbers as the user writes them: the decimal separator of an interface language, and texts
// switched between a decimal point and that separator. The driver passes the run-time module's
// current language.
#pragma once

#include <windows.h>

// The first character of the language's separator, or -1 when there is none.
int GetLocaleDecimalSeparator(LANGID language);
// Replaces the first "." of the text by the separator (the first separator by "."). False for
// a null text or without a separator; else true, also when nothing was replaced.
bool DecimalPointToLocale(char* text, LANGID language);
bool DecimalPointFromLocale(char* text, LANGID language);
