// Number texts of the tag layer.
#include "tags/values/TagNumberText.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// Writes numbers as text, reads them back, moves bit fields in and out of masks and fills numbers
// into message texts. The writers build on SDKLongText. Both parsers walk the text with a cursor
// through SkipBlanks and ReadSignedNumber, and assign their result only after the whole text has
// been accepted, so a refused text leaves the caller's value as it was.
bool IsBlank(char letter) {
    return letter == ' ' || letter == '\t';
}

bool IsDigit(char letter) {
    return letter >= '0' && letter <= '9';
}

void SkipBlanks(const char*& position) {
    while (IsBlank(*position)) {
        ++position;
    }
}

// Digits with an optional sign in front; false when there are no digits or the number leaves
// the LONG range.
bool ReadSignedNumber(const char*& position, bool signAllowed, LONG& value) {
    bool negative = false;
    if (signAllowed && (*position == '-' || *position == '+')) {
        negative = *position == '-';
        ++position;
    }
    if (!IsDigit(*position)) {
        return false;
    }
    std::int64_t number = 0;
    while (IsDigit(*position)) {
        number = number * 10 + (*position - '0');
        // The limit is one above the largest LONG because the sign is applied later, and
        // "-2147483648" has to pass. Testing after each digit also keeps a long row of digits from
        // overflowing the 64-bit number.
        if (number > std::int64_t{std::numeric_limits<LONG>::max()} + 1) {
            return false;
        }
        ++position;
    }
    number = negative ? -number : number;
    // Refuses 2147483648 without a minus sign, which the digit loop let through.
    if (number > std::numeric_limits<LONG>::max()) {
        return false;
    }
    value = static_cast<LONG>(number);
    return true;
}

}  // namespace

std::string SDKLongText(LONG value) {
    // The longest text, "-2147483648", needs 12 characters with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return text;
}

std::string SDKRationalDisplayText(const SDKRatC& value) {
    const LONG numerator = value.Numerator();
    const LONG denominator = value.Denominator();
    // The test for 0 must come first, since the remainder would divide by it; such a value is
    // shown with its "/0". The 64-bit remainder also keeps the smallest LONG over -1 from
    // overflowing.
    if (denominator != 0 && std::int64_t{numerator} % denominator == 0) {
        return SDKLongText(static_cast<LONG>(std::int64_t{numerator} / denominator));
    }
    return SDKLongText(numerator) + "/" + SDKLongText(denominator);
}

std::string SDKRationalFileText(const SDKRatC& value) {
    if (value.Denominator() == 1) {
        return SDKLongText(value.Numerator());
    }
    return SDKLongText(value.Numerator()) + "/" + SDKLongText(value.Denominator());
}

LONG SDKMaskedField(LONG value, LONG mask) {
    // A mask of 0 has no lowest bit, so the loop below would never end.
    if (mask == 0) {
        return value;
    }
    // Unsigned, so that shifting down brings in zeros even when bit 31 is set. With value 0x1234
    // and mask 0x0F00 the bits are 0x0200, and eight shifts give 2.
    auto bits = static_cast<DWORD>(value) & static_cast<DWORD>(mask);
    for (auto shifted = static_cast<DWORD>(mask); (shifted & 1u) == 0; shifted >>= 1) {
        bits >>= 1;
    }
    return static_cast<LONG>(bits);
}

LONG SDKFieldIntoMask(LONG field, LONG mask) {
    if (mask == 0) {
        return field;
    }
    auto bits = static_cast<DWORD>(field);
    for (auto shifted = static_cast<DWORD>(mask); (shifted & 1u) == 0; shifted >>= 1) {
        bits <<= 1;
    }
    // Cutting after the shift keeps an oversized field out of the neighbouring bits: 0x12 with
    // mask 0x0F00 shifts to 0x1200 and leaves 0x0200.
    return static_cast<LONG>(bits & static_cast<DWORD>(mask));
}

bool SDKParseLongText(const char* text, LONG& value) {
    if (text == nullptr) {
        return false;
    }
    const char* position = text;
    SkipBlanks(position);
    LONG number = 0;
    if (!ReadSignedNumber(position, true, number)) {
        return false;
    }
    SkipBlanks(position);
    if (*position != '\0') {
        return false;
    }
    value = number;
    return true;
}

bool SDKParseRationalText(const char* text, SDKRatC& value) {
    if (text == nullptr) {
        return false;
    }
    const char* position = text;
    SkipBlanks(position);
    LONG numerator = 0;
    // Stays 1 when no slash follows, which makes a whole number a rational.
    LONG denominator = 1;
    if (!ReadSignedNumber(position, true, numerator)) {
        return false;
    }
    // The slash must touch both numbers. "1 /2" fails at the end-of-text test, and "1/ 2" fails
    // because no digit follows the slash.
    if (*position == '/') {
        ++position;
        if (!ReadSignedNumber(position, false, denominator)) {
            return false;
        }
    }
    SkipBlanks(position);
    if (*position != '\0') {
        return false;
    }
    value.Set(numerator, denominator);
    return true;
}

std::string SDKFillNumbers(const std::string& format, std::initializer_list<LONG> numbers) {
    std::string text;
    auto number = numbers.begin();
    size_t position = 0;
    // Ends when either the places or the numbers run out: a surplus "%d" stays in the text and
    // surplus numbers are ignored. The search goes on in the format, not in the result, so
    // filled-in text is never scanned again.
    for (size_t place = format.find("%d"); place != std::string::npos && number != numbers.end();
         place = format.find("%d", position)) {
        text += format.substr(position, place - position) + SDKLongText(*number++);
        position = place + 2;
    }
    return text + format.substr(position);
}
