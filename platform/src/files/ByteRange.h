// A range of bytes of a file as the lock functions name it: a 64-bit offset and length. A
// range of no bytes overlaps nothing.
#pragma once

#include "windef.h"

namespace tovex::platform {

struct ByteRange {
    ULONGLONG offset = 0;
    ULONGLONG length = 0;

    // False when the range would run past the last byte a 64-bit offset can name.
    bool IsValid() const { return length == 0 || offset + (length - 1) >= offset; }
    ULONGLONG Last() const { return offset + (length - 1); }
    bool Overlaps(const ByteRange& other) const {
        return length != 0 && other.length != 0 && offset <= other.Last() && other.offset <= Last();
    }
    bool operator==(const ByteRange&) const = default;
};

}  // namespace tovex::platform
