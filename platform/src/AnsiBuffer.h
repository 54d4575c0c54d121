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
};

}  // namespace tovex::platform
