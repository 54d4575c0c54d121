// Rational arithmetic: normalisation, 64-bit products and comparisons.
#include "tags/values/SDKRatC.h"

namespace {

// Computes with fractions held in two 32-bit fields. The operators form their terms in 64 bits and
// hand them to SetFrom64, which shrinks the pair until it fits, and then to Set, which reduces it
// and limits the denominator. Results are exact until one of these steps has to drop low digits.
// Comparisons cross-multiply and store nothing. The divisor is found by Euclid's method and
// returned without its sign, so that dividing by it leaves the signs of both terms alone.
std::int64_t GreatestCommonDivisor(std::int64_t a, std::int64_t b) {
    while (b != 0) {
        const std::int64_t remainder = a % b;
        a = b;
        b = remainder;
    }
    return a < 0 ? -a : a;
}

// The cast changes any number outside the 32-bit range, so equality means that nothing was lost.
bool FitsInto32Bits(std::int64_t value) {
    return value == static_cast<std::int32_t>(value);
}

// A denominator of 0 (only possible in an unnormalised value) counts as 1, so that no
// conversion divides by zero.
std::int64_t UsableDenominator(LONG denominator) {
    return denominator == 0 ? 1 : denominator;
}

}  // namespace

SDKRatC::SDKRatC(const SDKRatC& other) {
    Set(other.m_lNumerator, other.m_lDenominator);
}

LONG SDKRatC::operator=(LONG value) {
    m_lNumerator = value;
    // The old denominator has to go, or assigning 3 to 1/2 would leave 3/2.
    m_lDenominator = 1;
    return value;
}

void SDKRatC::Set(LONG numerator, LONG denominator) {
    // Worked in 64 bits: the divisor of two 32-bit numbers can be 2^31, which LONG cannot hold.
    std::int64_t top = numerator;
    // With the bottom never 0 the divisor is at least 1, so the two divisions below are always
    // defined.
    std::int64_t bottom = denominator == 0 ? 1 : denominator;
    const std::int64_t divisor = GreatestCommonDivisor(top, bottom);
    top /= divisor;
    bottom /= divisor;
    // Both terms lose a digit together, which keeps the quotient close: 5000000/3000001 becomes
    // 500000/300000.
    while (bottom > MaximumDenominator) {
        top /= 10;
        bottom /= 10;
    }
    m_lNumerator = static_cast<LONG>(top);
    m_lDenominator = static_cast<LONG>(bottom);
}

void SDKRatC::SetFrom64(std::int64_t numerator, std::int64_t denominator) {
    // Both terms are halved the same number of times, or the quotient would change. For example
    // 3000000000/4 becomes 1500000000/2, which Set reduces to 750000000/1.
    while (!FitsInto32Bits(numerator) || !FitsInto32Bits(denominator)) {
        numerator /= 2;
        denominator /= 2;
    }
    Set(static_cast<LONG>(numerator), static_cast<LONG>(denominator));
}

LONG SDKRatC::Gcd(LONG a, LONG b) {
    return static_cast<LONG>(GreatestCommonDivisor(a, b));
}

SDKRatC SDKRatC::operator*(const SDKRatC& other) const {
    SDKRatC result;
    result.SetFrom64(std::int64_t{m_lNumerator} * other.m_lNumerator,
                     std::int64_t{m_lDenominator} * other.m_lDenominator);
    return result;
}

SDKRatC SDKRatC::operator/(const SDKRatC& other) const {
    SDKRatC result;
    // Multiplies by the reciprocal: 3/4 divided by 1/2 is 6/4, stored as 3/2. A negative divisor
    // puts its sign into the denominator, and neither SetFrom64 nor Set moves it to the numerator.
    result.SetFrom64(std::int64_t{m_lNumerator} * other.m_lDenominator,
                     std::int64_t{m_lDenominator} * other.m_lNumerator);
    return result;
}

// Each cross product fits into 64 bits, but their sum may not: then all three terms are halved
// once, which keeps the quotient and makes the sum fit.
SDKRatC SDKRatC::operator+(const SDKRatC& other) const {
    std::int64_t left = std::int64_t{m_lNumerator} * other.m_lDenominator;
    std::int64_t right = std::int64_t{m_lDenominator} * other.m_lNumerator;
    std::int64_t bottom = std::int64_t{m_lDenominator} * other.m_lDenominator;
    std::int64_t top = 0;
    // The builtin reports an overflow instead of running into undefined behaviour; the sum is then
    // formed again from the halved terms.
    if (__builtin_add_overflow(left, right, &top)) {
        left /= 2;
        right /= 2;
        bottom /= 2;
        top = left + right;
    }
    SDKRatC result;
    result.SetFrom64(top, bottom);
    return result;
}

SDKRatC SDKRatC::operator-(const SDKRatC& other) const {
    std::int64_t left = std::int64_t{m_lNumerator} * other.m_lDenominator;
    std::int64_t right = std::int64_t{m_lDenominator} * other.m_lNumerator;
    std::int64_t bottom = std::int64_t{m_lDenominator} * other.m_lDenominator;
    std::int64_t top = 0;
    // The same halving as in operator+, but a difference can only overflow when its two terms have
    // opposite signs.
    if (__builtin_sub_overflow(left, right, &top)) {
        left /= 2;
        right /= 2;
        bottom /= 2;
        top = left - right;
    }
    SDKRatC result;
    result.SetFrom64(top, bottom);
    return result;
}

bool operator==(const SDKRatC& a, const SDKRatC& b) {
    // Cross products compare values, not fields, so the unreduced 2/4 equals 1/2: 2 * 2 is 4 * 1.
    return std::int64_t{a.m_lNumerator} * b.m_lDenominator ==
           std::int64_t{a.m_lDenominator} * b.m_lNumerator;
}

bool operator<(const SDKRatC& a, const SDKRatC& b) {
    return std::int64_t{a.m_lNumerator} * b.m_lDenominator <
           std::int64_t{a.m_lDenominator} * b.m_lNumerator;
}

LONG SDKRatC::ToLong() const {
    return static_cast<LONG>(m_lNumerator / UsableDenominator(m_lDenominator));
}

double SDKRatC::ToDouble() const {
    return static_cast<double>(m_lNumerator) /
           static_cast<double>(UsableDenominator(m_lDenominator));
}
