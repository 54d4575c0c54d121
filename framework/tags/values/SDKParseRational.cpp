// The length parser.
#include "tags/values/SDKParseRational.h"

#include <cstdint>
#include <cstring>

#include "IsisDefinitions.h"

namespace {

// Reads a length from left to right with one cursor that the helpers take by reference and move
// past what they consume. The leading number comes first, and the character after it selects the
// decimal, fraction or mixed form. ReadUnit then names the unit and ToInches converts the value.
// Text behind the unit is not looked at.
bool IsDigit(char letter) {
    return letter >= '0' && letter <= '9';
}

void SkipBlanks(const char*& position) {
    while (*position == ' ' || *position == '\t') {
        ++position;
    }
}

// Reads decimal digits; false when the number grows beyond SDKLargestLengthNumber.
bool ReadNumber(const char*& position, LONG& number) {
    // Starting from 0 makes a text without digits read as 0 and still succeed, which is how ".5"
    // becomes 0 plus 5/10.
    number = 0;
    while (IsDigit(*position)) {
        const std::int64_t grown = std::int64_t{number} * 10 + (*position - '0');
        if (grown > SDKLargestLengthNumber) {
            return false;
        }
        number = static_cast<LONG>(grown);
        ++position;
    }
    return true;
}

// Fraction digits after a decimal point: at most eight are read.
SDKRatC ReadDecimalFraction(const char*& position) {
    constexpr LONG LargestScale = 100000000;
    LONG digits = 0;
    LONG scale = 1;
    // The scale counts the digits, so leading zeros keep their weight: "05" gives 5/100. Stopping
    // at eight digits keeps both numbers within a LONG.
    while (IsDigit(*position) && scale < LargestScale) {
        digits = digits * 10 + (*position - '0');
        scale *= 10;
        ++position;
    }
    return SDKRatC(digits, scale);
}

// Sums with equal denominators add the numerators over that denominator.
SDKRatC Sum(const SDKRatC& first, const SDKRatC& second) {
    // The first term is a whole number over 1, so this branch serves second parts that are whole
    // too: "8 4/2" adds 8/1 and 2/1.
    if (first.Denominator() == second.Denominator()) {
        SDKRatC result;
        result.SetFrom64(std::int64_t{first.Numerator()} + second.Numerator(), first.Denominator());
        return result;
    }
    return first + second;
}

SDKRatC Fraction(LONG numerator, LONG denominator) {
    SDKRatC result;
    // Set reduces the fraction and takes a denominator of 0 as 1, so "3/" and "3/0" both give 3.
    result.Set(numerator, denominator);
    return result;
}

// Compares only the start of the remaining text and does not move past the unit. An unknown unit
// is no error: it gives the default unit, just as an empty rest does.
LONG ReadUnit(const char*& position, LONG defaultUnit) {
    SkipBlanks(position);
    if (*position == '"') {
        return SDKUnitInches;
    }
    if (std::strncmp(position, "in", 2) == 0) {
        return SDKUnitInches;
    }
    if (std::strncmp(position, "cm", 2) == 0) {
        return SDKUnitCentimetres;
    }
    if (std::strncmp(position, "pt", 2) == 0) {
        return SDKUnitPoints;
    }
    if (std::strncmp(position, "pi", 2) == 0) {
        return SDKUnitPixels;
    }
    return defaultUnit;
}

SDKRatC ToInches(const SDKRatC& value, LONG unit, const SDKRatC& resolution) {
    switch (unit) {
        case SDKUnitPixels:
            return value / resolution;
        case SDKUnitCentimetres:
            // 50/127 is exactly 1/2.54, so no rounding enters through the factor: 127 cm become 50
            // inches.
            return value * SDKRatC(50, 127);
        case SDKUnitPoints:
            return value * SDKRatC(1, 72);
        default:
            return value;
    }
}

}  // namespace

SDKRatC SDKParseRational(const char* text, LONG defaultUnit, const SDKRatC& resolution) {
    const char* position = text != nullptr ? text : "";
    SkipBlanks(position);
    LONG whole = 0;
    if (!ReadNumber(position, whole)) {
        return SDKRatC(SDKLargestLengthNumber, 1);
    }
    SDKRatC value(whole, 1);
    LONG numerator = 0;
    LONG denominator = 0;
    if (*position == '.') {
        ++position;
        value = Sum(value, ReadDecimalFraction(position));
    } else if (*position == '/') {
        ++position;
        ReadNumber(position, denominator);
        value = Fraction(whole, denominator);
    } else if (*position == ' ' || *position == '\t') {
        SkipBlanks(position);
        // A blank may also stand before the unit. Only a digit here starts a mixed number, so "8
        // 1/2" goes on reading while "8 cm" keeps its value 8.
        if (IsDigit(*position)) {
            ReadNumber(position, numerator);
            if (*position != '/') {
                throw PIX_ERR_PARAM;
            }
            ++position;
            ReadNumber(position, denominator);
            value = Sum(value, Fraction(numerator, denominator));
        }
    }
    return ToInches(value, ReadUnit(position, defaultUnit), resolution);
}
