// Bounded text copy.
#include "base/TextCopy.h"

#include <cstring>

namespace tovex::base {

std::size_t CopyText(char* destination, std::size_t size, std::string_view text) {
    if (destination == nullptr || size == 0)
        return 0;
    const std::size_t count = text.size() < size ? text.size() : size - 1;
    // The text may lie inside the destination (a caller shortening its own text). An empty
    // view may have no data at all, which memmove must not be given.
    if (count > 0)
        std::memmove(destination, text.data(), count);
    destination[count] = '\0';
    return count;
}

std::size_t CopyText(char* destination, std::size_t size, const char* text) {
    if (destination == nullptr || size == 0)
        return 0;
    if (text == nullptr)
        return CopyText(destination, size, std::string_view());
    return CopyText(destination, size, std::string_view(text, ::strnlen(text, size - 1)));
}

}  // namespace tovex::base
