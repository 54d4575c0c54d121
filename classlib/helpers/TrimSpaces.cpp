// Cutting blanks and control characters from the ends of a text the user typed, in place, by the
// system default locale's character types.
#include "helpers/TrimSpaces.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr WORD kCutTypes = C1_BLANK | C1_CNTRL;

// The first class set of each character of `text`, or null when the text is null or empty or
// the classes cannot be had; `length` is the text's length.
std::unique_ptr<WORD[]> TypesOf(LPCSTR text, size_t& length) {
    length = text == nullptr ? 0 : std::strlen(text);
    if (length == 0) {
        return nullptr;
    }
    std::unique_ptr<WORD[]> types(new (std::nothrow) WORD[length]);
    if (types == nullptr || !GetStringTypeA(LOCALE_SYSTEM_DEFAULT, CT_CTYPE1, text,
                                            static_cast<int>(length), types.get())) {
        return nullptr;
    }
    return types;
}

}  // namespace

int TrimRightSpaces(LPSTR text) {
    size_t length = 0;
    const std::unique_ptr<WORD[]> types = TypesOf(text, length);
    if (types == nullptr) {
        return 0;
    }
    // Whole characters from the end: the code page has no double-byte characters, so each
    // byte is one (CharPrevA steps the same way).
    LPSTR end = text + length;
    while (end != text) {
        LPSTR previous = CharPrevA(text, end);
        if ((types[static_cast<size_t>(previous - text)] & kCutTypes) == 0) {
            break;
        }
        end = previous;
    }
    *end = '\0';
    return 0;
}

int TrimLeftSpaces(LPSTR text) {
    size_t length = 0;
    const std::unique_ptr<WORD[]> types = TypesOf(text, length);
    if (types == nullptr) {
        return 0;
    }
    LPSTR start = text;
    while (*start != '\0' && (types[static_cast<size_t>(start - text)] & kCutTypes) != 0) {
        start = CharNextA(start);
    }
    std::memmove(text, start, std::strlen(start) + 1);
    return 0;
}
