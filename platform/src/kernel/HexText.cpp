// Text as hexadecimal digits.
#include "kernel/HexText.h"

namespace tovex::platform {
namespace {

// Turns bytes into pairs of hexadecimal digits and back. Encode writes small letters through
// AppendByte, while Decode reads either case through DigitValue, so text that is decoded and
// encoded again may come back with different letter case.
constexpr std::string_view kDigits = "0123456789abcdef";

}  // namespace

void HexText::AppendByte(std::string& text, unsigned char byte) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
}

int HexText::DigitValue(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

std::string HexText::Encode(std::string_view text) {
    std::string hex;
    hex.reserve(text.size() * 2);
    for (char c : text)
        AppendByte(hex, static_cast<unsigned char>(c));
    return hex;
}

std::optional<std::string> HexText::Decode(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string text;
    text.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = DigitValue(hex[i]);
        const int low = DigitValue(hex[i + 1]);
        // Tested before the sum, where a -1 would blend into a wrong byte. One bad digit drops the
        // whole result; "4a" gives 4 * 16 + 10 = 74, and empty input gives an empty string.
        if (high < 0 || low < 0)
            return std::nullopt;
        text.push_back(static_cast<char>(high * 16 + low));
    }
    return text;
}

}  // namespace tovex::platform
