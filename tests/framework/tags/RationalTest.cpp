// Rational numbers: normalisation (reduction first, then scaling of large denominators), the
// copy that normalises and the assignment that does not, 64-bit arithmetic brought back into 32
// bits, comparisons of cross products without wrapping, and truncation toward zero.
#include <gtest/gtest.h>

#include <climits>

#include "tags/values/SDKRatC.h"

namespace {

struct Fields {
    LONG numerator;
    LONG denominator;
};

void ExpectFields(const SDKRatC& value, Fields expected) {
    EXPECT_EQ(value.Numerator(), expected.numerator);
    EXPECT_EQ(value.Denominator(), expected.denominator);
}

TEST(Rational, SetNormalises) {
    const struct {
        Fields given;
        Fields expected;
    } cases[] = {
        {{6, 0}, {6, 1}},
        {{0, 25}, {0, 1}},
        {{-4, 6}, {-2, 3}},
        {{1, -2}, {1, -2}},            // a negative denominator stays
        {{1, 3000000}, {0, 300000}},   // reduced before scaled: 0/300000, not 0/1
        {{300, 2500000}, {3, 25000}},  // reduced below the limit
        {{3333333, 10000000}, {333333, 1000000}},
        {{1500001, 2000000}, {150000, 200000}},  // scaling may leave a common factor
        {{INT_MIN, INT_MIN}, {-1, -1}},          // the divisor 2^31 does not fit a LONG
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.given.numerator << "/" << test.given.denominator);
        SDKRatC value;
        value.Set(test.given.numerator, test.given.denominator);
        ExpectFields(value, test.expected);
    }
}

TEST(Rational, CopyNormalisesAndAssignmentKeepsTheFields) {
    const SDKRatC stored(4, 8);
    ExpectFields(stored, {4, 8});
    const SDKRatC copy(stored);
    ExpectFields(copy, {1, 2});
    SDKRatC assigned;
    assigned = stored;
    ExpectFields(assigned, {4, 8});
    EXPECT_EQ(assigned = 7, 7);
    ExpectFields(assigned, {7, 1});
}

TEST(Rational, GcdIsNeverNegative) {
    const struct {
        LONG a, b, gcd;
    } cases[] = {{12, 18, 6}, {-12, 18, 6}, {12, -18, 6}, {0, -5, 5}, {7, 0, 7}};
    for (const auto& test : cases) {
        EXPECT_EQ(SDKRatC::Gcd(test.a, test.b), test.gcd) << test.a << ", " << test.b;
    }
}

TEST(Rational, ArithmeticFormsProductsIn64Bits) {
    const SDKRatC third(1, 3);
    const SDKRatC half(1, 2);
    const SDKRatC large(INT_MIN, INT_MIN);  // 1, stored with the largest fields
    const struct {
        const char* what;
        SDKRatC result;
        Fields expected;
    } cases[] = {
        {"1/2 + 1/3", half + third, {5, 6}},
        {"1/2 - 1/3", half - third, {1, 6}},
        {"1/3 - 1/2", third - half, {-1, 6}},
        {"1/2 * 1/3", half * third, {1, 6}},
        {"1/2 / 1/3", half / third, {3, 2}},
        // 10^10 does not fit: numerator and denominator are halved three times, then reduced.
        {"100000/3 * 100000/7", SDKRatC(100000, 3) * SDKRatC(100000, 7), {625000000, 1}},
        // A quotient by zero gets denominator 0, which normalisation makes 1.
        {"3/4 / 0/5", SDKRatC(3, 4) / SDKRatC(0, 5), {15, 1}},
        // Each cross product is 2^62 and their sum overflows 64 bits; the value stays 2.
        {"large + large", large + large, {2, 1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        ExpectFields(test.result, test.expected);
    }
}

TEST(Rational, ComparisonsUseUnwrappedCrossProducts) {
    const struct {
        SDKRatC a;
        SDKRatC b;
        bool equal;
        bool less;
    } cases[] = {
        {SDKRatC(1, 2), SDKRatC(2, 4), true, false},
        {SDKRatC(1, 3), SDKRatC(1, 2), false, true},
        {SDKRatC(-1, 2), SDKRatC(0, 1), false, true},
        // 65536 x 65536 wraps to 0 in 32 bits; the values differ.
        {SDKRatC(65536, 1), SDKRatC(0, 65536), false, false},
        {SDKRatC(INT_MAX, 1), SDKRatC(INT_MAX - 1, 1), false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message()
                     << test.a.Numerator() << "/" << test.a.Denominator() << " vs "
                     << test.b.Numerator() << "/" << test.b.Denominator());
        EXPECT_EQ(test.a == test.b, test.equal);
        EXPECT_EQ(test.a != test.b, !test.equal);
        EXPECT_EQ(test.a < test.b, test.less);
        EXPECT_EQ(test.a >= test.b, !test.less);
        EXPECT_EQ(test.b > test.a, test.less);
        EXPECT_EQ(test.a <= test.b, test.less || test.equal);
    }
}

TEST(Rational, ConvertsTowardZero) {
    const struct {
        SDKRatC value;
        LONG whole;
        double real;
    } cases[] = {
        {SDKRatC(7, 2), 3, 3.5},
        {SDKRatC(-7, 2), -3, -3.5},
        {SDKRatC(5, 0), 5, 5.0},  // an unnormalised 0 denominator counts as 1, no trap
        {SDKRatC(INT_MIN, -1), INT_MIN, 2147483648.0},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.value.ToLong(), test.whole);
        EXPECT_EQ(static_cast<LONG>(test.value), test.whole);
        EXPECT_DOUBLE_EQ(test.value.ToDouble(), test.real);
    }
}

TEST(Rational, SetFrom64HalvesBothUntilTheyFit) {
    SDKRatC value;
    value.SetFrom64(10000000000LL, 21);  // halved three times to 1250000000/2
    ExpectFields(value, {625000000, 1});
    value.SetFrom64(-6, 4);
    ExpectFields(value, {-3, 2});
}

}  // namespace
