// Text into a caller's buffer.
#include "AnsiBuffer.h"

#include <cstring>

namespace tovex::platform {

DWORD AnsiBuffer::CopyOrRequiredSize(std::string_view text, LPSTR buffer, DWORD size) {
    const auto length = static_cast<DWORD>(text.size());
    // Equality is too small as well, since the zero needs a place: "abc" with size 3 returns 4.
    if (buffer == nullptr || size <= length)
        return length + 1;
    std::memcpy(buffer, text.data(), length);
    // A string_view need not be zero-terminated, so the zero is written separately.
    buffer[length] = '\0';
    return length;
}

}  // namespace tovex::platform
