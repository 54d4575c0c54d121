// Lengths as the dialogs show them: a length in inches written in inches (with fractions of an
// inch where they are halves, quarters, eighths ...), centimetres or points. Pixels depend on
// the resolution; callers that show pixels format them themselves.
#pragma once

#include <windows.h>

#include <string>

#include "tags/values/SDKRatC.h"

// `unit`: 1 inches, 2 centimetres, 3 points (the units of SDKParseRational); any other unit
// fails with PIX_ERR_PARAM. Inches read "2\"", "1/3\"", "1 1/2\"" or "1.33333\"".
std::string SDKFormatRational(const SDKRatC& inches, LONG unit);
