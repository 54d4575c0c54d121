// A rational number: the value type of RATIONAL setting tags, and what the driver computes
// lengths (in inches), resolutions and scale factors with.
//
// A normalised value has a denominator that is not 0, is reduced by the greatest common divisor
// and, when positive, is at most one million: larger denominators are scaled down by tens,
// giving up the last digits. Construction from two numbers and plain assignment keep the fields
// exactly as given; the copy constructor, Set and every arithmetic result normalise.
#pragma once

#include <windows.h>

#include <cstdint>

class SDKRatC {
public:
    static constexpr LONG MaximumDenominator = 1000000;

    SDKRatC() = default;
    SDKRatC(LONG value) : m_lNumerator(value) {}  // NOLINT: a whole number is a rational
    SDKRatC(LONG numerator, LONG denominator)
        : m_lNumerator(numerator), m_lDenominator(denominator) {}
    SDKRatC(const SDKRatC& other);
    SDKRatC& operator=(const SDKRatC& other) = default;
    LONG operator=(LONG value);

    // Stores numerator/denominator and normalises it.
    void Set(LONG numerator, LONG denominator);
    // Halves both 64-bit values together until each fits into 32 bits, then Set.
    void SetFrom64(std::int64_t numerator, std::int64_t denominator);
    // The greatest common divisor, never negative; Gcd(0, d) is |d|.
    static LONG Gcd(LONG a, LONG b);

    // Products are formed in 64 bits and brought back into 32 bits.
    SDKRatC operator*(const SDKRatC& other) const;
    SDKRatC operator/(const SDKRatC& other) const;
    SDKRatC operator+(const SDKRatC& other) const;
    SDKRatC operator-(const SDKRatC& other) const;

    // Comparisons of the 64-bit cross products. The order is the true order while both
    // denominators are positive.
    friend bool operator==(const SDKRatC& a, const SDKRatC& b);
    friend bool operator<(const SDKRatC& a, const SDKRatC& b);
    friend bool operator!=(const SDKRatC& a, const SDKRatC& b) { return !(a == b); }
    friend bool operator>(const SDKRatC& a, const SDKRatC& b) { return b < a; }
    friend bool operator<=(const SDKRatC& a, const SDKRatC& b) { return !(b < a); }
    friend bool operator>=(const SDKRatC& a, const SDKRatC& b) { return !(a < b); }

    // The quotient truncated toward zero (7/2 gives 3, -7/2 gives -3). The conversions are
    // explicit so that mixed expressions such as `rational * 2` stay rational.
    LONG ToLong() const;
    double ToDouble() const;
    explicit operator LONG() const { return ToLong(); }
    explicit operator double() const { return ToDouble(); }

    // The two fields, for callers that need both at once.
    LONG Numerator() const { return m_lNumerator; }
    LONG Denominator() const { return m_lDenominator; }
    LONG& Numerator() { return m_lNumerator; }
    LONG& Denominator() { return m_lDenominator; }

private:
    LONG m_lNumerator = 0;
    LONG m_lDenominator = 1;
};
