// Bounded text copy: writing a text into a caller's buffer of a known size without ever
// writing past it, and always leaving a terminated text when there is room for one.
#pragma once

#include <cstddef>
#include <string_view>

namespace tovex::base {

// Copies as much of `text` as fits into `destination`, which holds `size` bytes: the whole
// text and its terminator when size >= length + 1, else the first size - 1 characters and a
// terminator. A size of 0 writes nothing; a null destination is left alone. Returns the
// number of characters copied, the terminator not counted.
std::size_t CopyText(char* destination, std::size_t size, std::string_view text);

// The same for a terminated text, of which no more than size - 1 characters are read (the
// text need not be terminated within the buffer's size). A null text copies as empty.
std::size_t CopyText(char* destination, std::size_t size, const char* text);

}  // namespace tovex::base
