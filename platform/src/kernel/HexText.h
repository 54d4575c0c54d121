// Text written as hexadecimal digits, two for each byte, so that names kept in the runtime
// folder's files (window entries, registered message names) may hold any byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovex::platform {

class HexText {
public:
    static std::string Encode(std::string_view text);
    // Nothing when `hex` is not an even number of hexadecimal digits.
    static std::optional<std::string> Decode(std::string_view hex);

    // One byte as two small-letter digits, and the value of one digit of either case (-1 for
    // anything else): for formats that mix hexadecimal bytes with other text.
    static void AppendByte(std::string& text, unsigned char byte);
    static int DigitValue(char digit);
};

}  // namespace tovex::platform
