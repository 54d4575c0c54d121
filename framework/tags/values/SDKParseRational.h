// Lengths typed as text, as the capability tables and the users write them: a whole number, a
// decimal ("21.0"), a fraction ("17/2") or a mixed number ("8 1/2"), followed by an optional
// unit: a double quote or "in" for inches, "cm", "pt" (points) or "pi" (pixels), in lower case.
// Without a unit the caller's default unit holds. The result is a length in inches.
#pragma once

#include <windows.h>

#include "tags/values/SDKRatC.h"

// Units of a length.
constexpr LONG SDKUnitPixels = 0;
constexpr LONG SDKUnitInches = 1;
constexpr LONG SDKUnitCentimetres = 2;
constexpr LONG SDKUnitPoints = 3;

// A number too large for a length: the parse stops there and answers it, unconverted.
constexpr LONG SDKLargestLengthNumber = 200000000;

// Parses `text` (null reads as empty) with `defaultUnit` when the text names none; pixels are
// converted at `resolution` dots per inch. A sign is not read ("-2" is 0). A mixed number whose
// second part has no slash ("1 3") fails with PIX_ERR_PARAM.
SDKRatC SDKParseRational(const char* text, LONG defaultUnit, const SDKRatC& resolution);
