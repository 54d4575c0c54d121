// Numbers as the user writes them: the decimal separator of the run-time module's current
// interface language, and texts switched between a decimal point and that separator.
#pragma once

#include <windows.h>

// The first character of the separator, or -1 when there is none.
int GetLocaleDecimalSeparator();
// Replaces the first "." of the text by the separator (the first separator by "."). False for
// a null text or without a separator; else true, also when nothing was replaced.
bool DecimalPointToLocale(char* text);
bool DecimalPointFromLocale(char* text);
