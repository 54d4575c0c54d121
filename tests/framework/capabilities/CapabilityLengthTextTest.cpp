// Lengths written as text in capability tables: whole, decimal, fractional and mixed numbers in
// inches, centimetres, points or pixels become exact inch values; an oversized number stops at
// the largest length; a mixed number without its slash is refused.
#include <gtest/gtest.h>

#include "IsisDefinitions.h"
#include "tags/values/SDKParseRational.h"

namespace {

TEST(CapabilityLengthText, ParsesNumbersAndUnitsIntoInches) {
    struct Case {
        const char* text;
        LONG unit;
        SDKRatC resolution;
        LONG numerator;
        LONG denominator;
    };
    const Case cases[] = {
        {"1 3/4", SDKUnitInches, {200, 1}, 7, 4},
        {"2.5cm", SDKUnitInches, {200, 1}, 125, 127},
        {"300", SDKUnitPixels, {300, 1}, 1, 1},
        {"72pt", SDKUnitInches, {200, 1}, 1, 1},
        {"1/0", SDKUnitInches, {200, 1}, 1, 1},
        {"999999999", SDKUnitCentimetres, {200, 1}, 200000000, 1},
        {"5CM", SDKUnitInches, {200, 1}, 5, 1},
        {"8 1/2 in", SDKUnitInches, {200, 1}, 17, 2},
        {"  11 in", SDKUnitPixels, {200, 1}, 11, 1},
        {"3\"", SDKUnitCentimetres, {200, 1}, 3, 1},
        {"600pi", SDKUnitInches, {300, 1}, 2, 1},
        {"-2", SDKUnitInches, {200, 1}, 0, 1},
        {"", SDKUnitInches, {200, 1}, 0, 1},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.text);
        const SDKRatC value = SDKParseRational(entry.text, entry.unit, entry.resolution);
        EXPECT_EQ(value.Numerator(), entry.numerator);
        EXPECT_EQ(value.Denominator(), entry.denominator);
    }
}

TEST(CapabilityLengthText, MixedNumberWithoutSlashIsRefused) {
    try {
        SDKParseRational("1 3", SDKUnitInches, SDKRatC(200, 1));
        ADD_FAILURE() << "'1 3' was accepted";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_PARAM);
    }
}

// However many decimals a text has, the value stays exact to the denominators a length keeps.
TEST(CapabilityLengthText, LongDecimalsKeepTheirValue) {
    const SDKRatC value = SDKParseRational("3.14159265358979323846", SDKUnitInches, SDKRatC(1, 1));
    EXPECT_NEAR(value.ToDouble(), 3.14159265358979, 1e-5);
}

TEST(CapabilityLengthText, NullTextIsZero) {
    EXPECT_EQ(SDKParseRational(nullptr, SDKUnitInches, SDKRatC(200, 1)), SDKRatC(0, 1));
}

}  // namespace
