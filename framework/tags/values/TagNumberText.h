// Numbers as the tag layer writes and reads them in texts: in the dialogs, in the tag messages
// and in settings files. Reading is strict: a text that is not wholly a number is refused, so
// that a typing error never stores a made-up value.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>

#include "tags/values/SDKRatC.h"

// "%ld" of a 32-bit value.
std::string SDKLongText(LONG value);
// A rational as the dialogs show it: the whole number when the denominator divides the
// numerator ("600/2" shows "300"), else "numerator/denominator".
std::string SDKRationalDisplayText(const SDKRatC& value);
// A rational as settings files hold it: the numerator alone when the denominator is 1, else
// "numerator/denominator", the stored fields unchanged.
std::string SDKRationalFileText(const SDKRatC& value);
// The bits of `value` that `mask` selects, shifted down to bit 0; mask 0 selects every bit.
LONG SDKMaskedField(LONG value, LONG mask);
// `field` shifted up to the mask's lowest bit and cut to the mask's bits.
LONG SDKFieldIntoMask(LONG field, LONG mask);

// Optional blanks, an optional sign, decimal digits, optional blanks; within the LONG range.
bool SDKParseLongText(const char* text, LONG& value);
// A whole number or "numerator/denominator" (each as SDKParseLongText, the denominator without
// sign), normalised; a denominator of 0 reads as 1.
bool SDKParseRationalText(const char* text, SDKRatC& value);

// A (translated) text with numbers in it: each "%d" in turn takes the next number. Only "%d"
// is filled, so a text from a localisation file can never make a formatter read arguments that
// are not there.
std::string SDKFillNumbers(const std::string& format, std::initializer_list<LONG> numbers);
