// Text into a caller's buffer.
#include "text/AnsiBuffer.h"

#include <cstring>

#include "errhandlingapi.h"
#include "winerror.h"

namespace tovex::platform {

// Copies text into a caller's buffer only when the text and its terminating zero both fit, and
// reports sizes by one of two conventions; a text that does not fit leaves the buffer untouched.
DWORD AnsiBuffer::CopyOrRequiredSize(std::string_view text, LPSTR buffer, DWORD size) {
    const auto length = static_cast<DWORD>(text.size());
    // A size equal to the length is too small, as the zero needs a place too: "abc" with size 3
    // returns 4.
    if (buffer == nullptr || size <= length)
        return length + 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length;
}

int AnsiBuffer::CopyCountingZero(std::string_view text, LPSTR buffer, int size) {
    const auto count = static_cast<int>(text.size() + 1);
    if (size == 0)
        return count;
    if (size < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return count;
}

}  // namespace tovex::platform
