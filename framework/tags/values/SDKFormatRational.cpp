// The length formatter.
#include "tags/values/SDKFormatRational.h"

#include <cstdio>

#include "IsisDefinitions.h"
#include "tags/values/SDKParseRational.h"
#include "tags/values/TagNumberText.h"

namespace {

// Turns a length in inches into display text in one of three units. Inches go through InchText,
// which picks a fraction or a decimal. Centimetres and points are scaled as doubles and printed
// with "%g", which keeps six significant digits.
constexpr double CentimetresPerInch = 2.54;
constexpr double PointsPerInch = 72.0;

bool IsPowerOfTwo(LONG value) {
    return value > 0 && (value & (value - 1)) == 0;
}

std::string DoubleText(double value, const char* suffix) {
    char text[64];
    std::snprintf(text, sizeof text, "%g%s", value, suffix);
    return text;
}

// A whole number, a proper fraction, a mixed number with a binary fraction, or a decimal.
std::string InchText(const SDKRatC& inches) {
    // ToLong truncates and the subtraction reduces what is left, so 10/4 splits into 2 and 1/2
    // even when the caller's value was not normalised.
    const LONG whole = inches.ToLong();
    const SDKRatC fraction = inches - SDKRatC(whole, 1);
    if (fraction.Numerator() == 0) {
        return SDKLongText(whole) + "\"";
    }
    if (whole == 0) {
        return SDKLongText(fraction.Numerator()) + "/" + SDKLongText(fraction.Denominator()) + "\"";
    }
    // 5/2 has the denominator 2 and reads 2 1/2", while 4/3 falls through to the decimal 1.33333".
    if (IsPowerOfTwo(fraction.Denominator())) {
        return SDKLongText(whole) + " " + SDKLongText(fraction.Numerator()) + "/" +
               SDKLongText(fraction.Denominator()) + "\"";
    }
    return DoubleText(inches.ToDouble(), "\"");
}

}  // namespace

std::string SDKFormatRational(const SDKRatC& inches, LONG unit) {
    switch (unit) {
        case SDKUnitInches:
            return InchText(inches);
        case SDKUnitCentimetres:
            return DoubleText(inches.ToDouble() * CentimetresPerInch, "cm");
        case SDKUnitPoints:
            return DoubleText(inches.ToDouble() * PointsPerInch, "pt");
        default:
            throw PIX_ERR_PARAM;
    }
}
