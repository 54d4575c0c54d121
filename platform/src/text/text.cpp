// Code pages: text conversion between the ANSI code page, UTF-8 and UTF-16, and the lead
// bytes of double-byte characters.
#include <cstring>
#include <optional>
#include <string>

#include "text/AnsiCodePage.h"
#include "system/CallFailure.h"
#include "errhandlingapi.h"
#include "stringapiset.h"
#include "winerror.h"
#include "winnls.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;

namespace {

// Converts text in two stages: the whole input is first converted into a local string, then
// Deliver reports its size or copies it out. Both exported conversions map the code page to an
// Encoding, check arguments and flags, and work out the input length before touching any text.
// UTF-16 input goes through NextCharacter and UTF-8 input becomes UTF-16 through AppendUtf16, so
// surrogate pairs are taken apart and put together in one place each. Because output waits for
// Deliver, a failed conversion leaves the caller's text buffer unwritten.
enum class Encoding { Ansi, Utf8 };

// These sets are allow-lists: a flag outside the one for the chosen encoding and direction fails
// the call with ERROR_INVALID_FLAGS.
constexpr DWORD kAnsiToWideFlags =
    MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
constexpr DWORD kWideToAnsiFlags =
    WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS;
constexpr UINT kWindows1252 = 1252;

// An empty result means an unsupported code page; the conversions turn it into
// ERROR_INVALID_PARAMETER.
std::optional<Encoding> EncodingOf(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_THREAD_ACP:
        case kWindows1252:
            return Encoding::Ansi;
        case CP_UTF8:
            return Encoding::Utf8;
        default:
            return std::nullopt;
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf16(std::u16string& text, char32_t codePoint) {
    if (codePoint < 0x10000) {
        text.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // The 20 bits left after the subtraction are split into two halves of ten. U+1F600 leaves
    // 0xF600, which gives 0xD83D and 0xDE00.
    codePoint -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

// Hands `text` to the caller the Windows way: the size when asked for it, else a copy when
// it fits.
template <class Unit>
int Deliver(const std::basic_string<Unit>& text, Unit* output, int room) {
    const auto size = static_cast<int>(text.size());
    if (room == 0)
        return size;
    // An exact fit is enough, since no terminating zero is added here; one is present only if the
    // input length included it.
    if (size > room)
        return FailWith<int>(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(output, text.data(), text.size() * sizeof(Unit));
    return size;
}

// One character of UTF-16 input at `position`, moving past it; nothing for a lone surrogate.
std::optional<char32_t> NextCharacter(std::u16string_view text, size_t& position) {
    // `position` must be inside the text on entry. It moves by one unit, or by two for a valid
    // pair.
    const char16_t unit = text[position++];
    if (IsHighSurrogate(unit) && position < text.size() && IsLowSurrogate(text[position])) {
        const char16_t low = text[position++];
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    // Only the lone unit has been consumed, so what follows is still read: 0xD83D then 'A' gives
    // nothing, then 'A'.
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
        return std::nullopt;
    return unit;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) try {
    const auto encoding = EncodingOf(CodePage);
    // Zero is the failure result, so an empty input is refused. A null output is accepted only
    // with a room of 0, the request for the size.
    if (!encoding || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (lpWideCharStr == nullptr && cchWideChar != 0))
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    const DWORD allowed = *encoding == Encoding::Utf8 ? MB_ERR_INVALID_CHARS : kAnsiToWideFlags;
    if ((dwFlags & ~allowed) != 0)
        return FailWith<int>(ERROR_INVALID_FLAGS);

    // With -1 the terminating zero is part of the input and so of the result: "ab" gives 3 units.
    // An explicit length is taken as it is, zeros included.
    const size_t length =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    const std::string_view input(lpMultiByteStr, length);
    std::u16string output;
    output.reserve(length);
    if (*encoding == Encoding::Ansi) {
        for (char byte : input)
            output.push_back(
                static_cast<char16_t>(AnsiCodePage::ToUnicode(static_cast<unsigned char>(byte))));
    } else {
        // The loop has no step of its own; it relies on Decode to move `position` on, for
        // malformed bytes as well.
        for (size_t position = 0; position < input.size();) {
            const auto codePoint = Utf8::Decode(input, position);
            // Malformed input fails the call only when this flag is set; otherwise the replacement
            // character takes its place.
            if (!codePoint && (dwFlags & MB_ERR_INVALID_CHARS))
                return FailWith<int>(ERROR_NO_UNICODE_TRANSLATION);
            AppendUtf16(output, codePoint.value_or(Utf8::kReplacement));
        }
    }
    return Deliver(output, lpWideCharStr, cchWideChar);
}
// The function body is a try block and needs its handler here; growing the output string can
// throw.
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) try {
    const auto encoding = EncodingOf(CodePage);
    if (!encoding || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (lpMultiByteStr == nullptr && cbMultiByte != 0))
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    const bool utf8 = *encoding == Encoding::Utf8;
    // For UTF-8 a lone surrogate becomes the fixed replacement character, so a caller's default
    // character has no role and asking for one is an error.
    if (utf8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))
        return FailWith<int>(ERROR_INVALID_PARAMETER);
    const DWORD allowed = utf8 ? WC_ERR_INVALID_CHARS : kWideToAnsiFlags;
    if ((dwFlags & ~allowed) != 0)
        return FailWith<int>(ERROR_INVALID_FLAGS);

    const size_t length = cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1
                                            : static_cast<size_t>(cchWideChar);
    const std::u16string_view input(lpWideCharStr, length);
    const char defaultCharacter = lpDefaultChar != nullptr ? lpDefaultChar[0] : '?';
    bool usedDefault = false;
    std::string output;
    output.reserve(length);
    for (size_t position = 0; position < input.size();) {
        const auto codePoint = NextCharacter(input, position);
        if (utf8) {
            if (!codePoint && (dwFlags & WC_ERR_INVALID_CHARS))
                return FailWith<int>(ERROR_NO_UNICODE_TRANSLATION);
            Utf8::Append(output, codePoint.value_or(Utf8::kReplacement));
            continue;
        }
        // Lone surrogates and characters outside the code page both end up as the default
        // character. A surrogate pair was read as one character, so it costs one default byte, not
        // two.
        const auto byte = codePoint ? AnsiCodePage::FromUnicode(*codePoint) : std::nullopt;
        usedDefault = usedDefault || !byte;
        output.push_back(byte ? static_cast<char>(*byte) : defaultCharacter);
    }
    // Set before Deliver, so the caller learns it from a size request too, and even when the
    // buffer proves too small.
    if (lpUsedDefaultChar != nullptr)
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return Deliver(output, lpMultiByteStr, cbMultiByte);
}
TOVEX_FAILS_AT_BOUNDARY(0, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI IsDBCSLeadByte(BYTE /*TestChar*/) {
    return FALSE;  // Windows-1252 has no double-byte characters
}

// The result is FALSE either way. Only the last error tells an unsupported code page, such as 932,
// from one without lead bytes.
BOOL WINAPI IsDBCSLeadByteEx(UINT CodePage, BYTE /*TestChar*/) {
    // Neither the ANSI code page nor UTF-8 is a double-byte code page.
    if (!EncodingOf(CodePage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return FALSE;
}
