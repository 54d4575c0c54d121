// Fuzz target: the typed texts of setting tags: lengths with units (the first input byte picks
// the default unit and resolution), whole numbers and rationals. A rational that is read is
// written as a settings file holds it and must read back as the same value. The length parser
// answers a malformed text with a LONG error thrown, as the framework's parsers do.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tags/values/SDKParseRational.h"
#include "tags/values/SDKRatC.h"
#include "tags/values/TagNumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const LONG unit = data[0] & 3;
    const SDKRatC resolutions[] = {SDKRatC(300), SDKRatC(0), SDKRatC(-1, 3), SDKRatC(7, 0)};
    const SDKRatC& resolution = resolutions[(data[0] >> 2) & 3];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    try {
        SDKParseRational(text.c_str(), unit, resolution);
    } catch (LONG) {
        // a text the length parser refuses, as its callers expect
    }

    LONG number = 0;
    if (SDKParseLongText(text.c_str(), number) && SDKLongText(number).empty())
        std::abort();

    SDKRatC value;
    if (SDKParseRationalText(text.c_str(), value)) {
        SDKRatC again;
        // The same value, not the same fields: a denominator scaled down to a million keeps
        // fields that reading normalises again (0/2666666 reads back as 0/1).
        if (!SDKParseRationalText(SDKRationalFileText(value).c_str(), again) ||
            std::int64_t{again.Numerator()} * value.Denominator() !=
                std::int64_t{value.Numerator()} * again.Denominator())
            std::abort();
        SDKRationalDisplayText(value);
    }
    return 0;
}
