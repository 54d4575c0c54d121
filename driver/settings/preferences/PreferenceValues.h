// The text forms of the values a user preference stores: a LONG value as its elements in
// decimal separated by one blank, a RATIONAL one as "n" (denominator 1) or "n/d" per element,
// and the value names ("Name", or "Name(-1)", "Name(0)", "Name(1)" for a window-indexed tag
// while several windows exist, with ".Length" beside them for a count of elements). The texts
// are built and read as strings of any length; a stored text is taken only when every element
// it gives is a whole number within 32 bits (a denominator not 0), else it is skipped whole.
// The preferences' message texts are translated and filled in here too.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "tags/values/SDKRatC.h"

class SDKDriverBaseC;

namespace Preferences {

std::string FormatLongs(const std::vector<LONG>& values);
std::string FormatRationals(const std::vector<SDKRatC>& values);

// The first `count` elements of `text` (fewer when it holds fewer); false, with `values` empty,
// for an empty or malformed text.
bool ParseLongs(std::string_view text, LONG count, std::vector<LONG>& values);
bool ParseRationals(std::string_view text, LONG count, std::vector<SDKRatC>& values);

// "Name" or "Name(window)".
std::string ValueName(const char* tagName, bool windowed, LONG window);
std::string LengthName(const std::string& valueName);

// The longest text that `count` elements can take ("-2147483648/-2147483648" and a blank each).
size_t LongestText(LONG count);

// A message text (a translation, outside input) with `value` in place of its first "%d" or
// "%s"; never used as a format.
std::string FillIn(std::string form, const std::string& value);

// The driver's translation of a message text, and the same with `value` put in (FillIn).
std::string Translated(SDKDriverBaseC& driver, const char* text);
std::string Filled(SDKDriverBaseC& driver, const char* text, const std::string& value);

}  // namespace Preferences
