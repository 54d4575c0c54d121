// The size convention of the functions that return text into a caller's buffer.
#pragma once

#include <string_view>

#include "windef.h"

namespace tovex::platform {

class AnsiBuffer {
public:
    // The convention of GetTempPathA, GetCurrentDirectoryA and their kin: when `text` and its
    // terminating zero fit in `size` characters, copies them and returns the length of
    // `text`; else copies nothing and returns the size needed, terminating zero included.
    static DWORD CopyOrRequiredSize(std::string_view text, LPSTR buffer, DWORD size);
    // The convention of the national-language functions (GetDateFormatA, ...): counts include
    // the terminating zero; a size of 0 asks for the count; when the text does not fit,
    // nothing is copied and the result is 0 with ERROR_INSUFFICIENT_BUFFER.
    static int CopyCountingZero(std::string_view text, LPSTR buffer, int size);
};

}  // namespace tovex::platform
