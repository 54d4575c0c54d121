// wsprintfA and wvsprintfA: the user interface's small formatter, with Windows' sizes (a
// "%ld" is a 32-bit LONG here as on Windows, not the host's 64-bit long).
#include <algorithm>
#include <cstring>
#include <string>

#include "text/AnsiCodePage.h"
#include "winbase.h"

using namespace tovex::platform;

namespace {

// Turns a printf-style template and its variable arguments into ANSI text in a std::string, then
// copies that to the caller's buffer. wvsprintfA walks the template and copies plain characters;
// at a '%' FormatConversion reads flags, width, precision and size letter into a Conversion and
// picks a helper by the type letter. The helpers take the argument list by reference, so each read
// moves the one list on, in template order. Their text reaches the shared output through Pad. This
// limit caps a result at 1,023 characters and a zero.
constexpr size_t kLargestOutput = 1024;  // characters, the terminating zero included

struct Conversion {
    bool leftAlign = false;
    bool zeroPad = false;
    bool alternate = false;  // "#": 0x before hexadecimal numbers
    size_t width = 0;
    // Absent and zero differ: "%s" prints the whole text, "%.0s" none of it.
    std::optional<size_t> precision;
    bool wide = false;  // "l" with c or s, or the capital forms C and S
};

// Gives 0 when no digit follows, as for a missing width or a bare ".". The cap applies after each
// digit, so a long run cannot overflow: "5000" goes 5, 50, 500, 1024.
size_t ReadNumber(const char*& format) {
    size_t value = 0;
    while (*format >= '0' && *format <= '9')
        value = std::min<size_t>(value * 10 + static_cast<size_t>(*format++ - '0'), kLargestOutput);
    return value;
}

// Flags may repeat and come in any order. A leading 0 is taken here, so in "%08x" ReadNumber sees
// only the 8.
void ReadFlags(const char*& format, Conversion& conversion) {
    for (;; ++format) {
        if (*format == '-')
            conversion.leftAlign = true;
        else if (*format == '0')
            conversion.zeroPad = true;
        else if (*format == '#')
            conversion.alternate = true;
        else
            return;
    }
}

// `prefixLength` counts the sign or "0x" characters at the front of `body`, which must stay ahead
// of zero padding.
void Pad(std::string& output, const std::string& body, const Conversion& conversion,
         size_t prefixLength = 0) {
    if (body.size() >= conversion.width) {
        output += body;
        return;
    }
    const size_t fill = conversion.width - body.size();
    // Left alignment wins over zero padding: "%-05d" of 42 gives "42" and three spaces.
    if (conversion.leftAlign) {
        output += body;
        output.append(fill, ' ');
    } else if (conversion.zeroPad) {
        // For "%05d" of -42 the body is "-42" and the fill 2, so the sign goes out first and the
        // result is "-0042".
        output += body.substr(0, prefixLength);
        output.append(fill, '0');
        output += body.substr(prefixLength);
    } else {
        output.append(fill, ' ');
        output += body;
    }
}

std::string Digits(ULONGLONG value, unsigned base, bool capitals) {
    const char* symbols = capitals ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    // The lowest digit comes out first, so each one goes in front of the rest. Testing at the end
    // makes zero print as "0" instead of nothing.
    do {
        digits.insert(digits.begin(), symbols[value % base]);
        value /= base;
    } while (value != 0);
    return digits;
}

void FormatNumber(std::string& output, char type, va_list& arguments,
                  const Conversion& conversion) {
    // Every integer of wsprintf is 32 bits wide, with or without "l".
    const int raw = va_arg(arguments, int);
    const bool isSigned = type == 'd' || type == 'i';
    const bool negative = isSigned && raw < 0;
    // Widening before the negation keeps the lowest value in range: -2147483648 becomes
    // 2147483648. The other types read the same bits as unsigned, so "%u" of -1 gives 4294967295.
    const ULONGLONG magnitude =
        negative ? static_cast<ULONGLONG>(-static_cast<LONGLONG>(raw)) : static_cast<UINT>(raw);
    const bool hexadecimal = type == 'x' || type == 'X';
    std::string digits = Digits(magnitude, hexadecimal ? 16 : 10, type == 'X');
    // Precision is the least number of digits. It is applied before the sign is added, so the sign
    // does not count: "%.3d" of -7 gives "-007".
    if (conversion.precision && digits.size() < *conversion.precision)
        digits.insert(0, *conversion.precision - digits.size(), '0');
    std::string prefix = negative ? "-" : "";
    if (hexadecimal && conversion.alternate && magnitude != 0)
        prefix = type == 'X' ? "0X" : "0x";
    Pad(output, prefix + digits, conversion, prefix.size());
}

// Each UTF-16 unit gives one byte, '?' where the code page has none, so `limit` counts units and
// bytes alike.
std::string WideToAnsi(const WCHAR* text, std::optional<size_t> limit) {
    std::string result;
    for (size_t i = 0; text[i] != 0 && (!limit || result.size() < *limit); ++i)
        result.push_back(static_cast<char>(AnsiCodePage::FromUnicode(text[i]).value_or('?')));
    return result;
}

void FormatText(std::string& output, va_list& arguments, const Conversion& conversion) {
    std::string text;
    if (conversion.wide) {
        const auto* wide = va_arg(arguments, const WCHAR*);
        text = wide != nullptr ? WideToAnsi(wide, conversion.precision) : "(null)";
    } else {
        const char* ansi = va_arg(arguments, const char*);
        text = ansi != nullptr ? ansi : "(null)";
    }
    if (conversion.precision && text.size() > *conversion.precision)
        text.resize(*conversion.precision);
    Conversion spaces = conversion;
    spaces.zeroPad = false;
    Pad(output, text, spaces);
}

void FormatCharacter(std::string& output, va_list& arguments, const Conversion& conversion) {
    // A char passed through "..." is promoted to int, so it must be read as one.
    const int value = va_arg(arguments, int);
    char character = static_cast<char>(value);
    if (conversion.wide)
        character = static_cast<char>(
            AnsiCodePage::FromUnicode(static_cast<char16_t>(value)).value_or('?'));
    Conversion spaces = conversion;
    spaces.zeroPad = false;
    Pad(output, std::string(1, character), spaces);
}

// Formats one conversion starting after its '%'; leaves `format` after it.
void FormatConversion(std::string& output, const char*& format, va_list& arguments) {
    Conversion conversion;
    ReadFlags(format, conversion);
    conversion.width = ReadNumber(format);
    if (*format == '.') {
        ++format;
        conversion.precision = ReadNumber(format);
    }
    if (*format == 'l') {
        conversion.wide = true;  // for c and s; numbers are 32 bits either way
        ++format;
    } else if (*format == 'h') {
        ++format;
    }
    const char type = *format;
    // The template ended inside a conversion. `format` stays on the zero, so the caller's loop
    // ends there, and no argument is read.
    if (type == '\0')
        return;
    ++format;
    switch (type) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            FormatNumber(output, type, arguments, conversion);
            break;
        case 'S':
            conversion.wide = true;
            FormatText(output, arguments, conversion);
            break;
        case 's':
            FormatText(output, arguments, conversion);
            break;
        case 'C':
            conversion.wide = true;
            FormatCharacter(output, arguments, conversion);
            break;
        case 'c':
            FormatCharacter(output, arguments, conversion);
            break;
        default:  // "%%" and anything unknown: the character itself
            output.push_back(type);
            break;
    }
}

}  // namespace

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFormat, va_list arglist) {
    if (lpOut == nullptr || lpFormat == nullptr)
        return 0;
    // Where va_list is an array type, a parameter of it is really a pointer and cannot bind to the
    // helpers' va_list&; a local copy can.
    va_list arguments;
    va_copy(arguments, arglist);
    std::string output;
    for (const char* format = lpFormat; *format != '\0' && output.size() < kLargestOutput;) {
        if (*format != '%') {
            output.push_back(*format++);
            continue;
        }
        ++format;
        FormatConversion(output, format, arguments);
    }
    va_end(arguments);
    // The loop checks the size only between steps, so one long "%s" can overshoot the limit. The
    // cut leaves room for the zero.
    output.resize(std::min(output.size(), kLargestOutput - 1));
    // No buffer size is passed in, so the caller must provide 1,024 characters. Copying by size
    // keeps a zero byte that "%c" may have produced.
    std::memcpy(lpOut, output.c_str(), output.size() + 1);
    return static_cast<int>(output.size());
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFormat, ...) {
    va_list arguments;
    va_start(arguments, lpFormat);
    const int length = wvsprintfA(lpOut, lpFormat, arguments);
    va_end(arguments);
    return length;
}
