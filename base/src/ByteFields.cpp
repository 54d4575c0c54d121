// The refusal of a byte field that does not lie inside its span.
#include "base/ByteFields.h"

#include <string>

namespace tovex::base {

ByteFieldOutOfRange::ByteFieldOutOfRange(std::size_t spanSize, std::size_t offset,
                                         std::size_t fieldSize)
    : std::out_of_range("a " + std::to_string(fieldSize) + "-byte field at offset " +
                        std::to_string(offset) + " does not fit in " + std::to_string(spanSize) +
                        " bytes") {}

namespace detail {

void ThrowFieldOutOfRange(std::size_t spanSize, std::size_t offset, std::size_t fieldSize) {
    throw ByteFieldOutOfRange(spanSize, offset, fieldSize);
}

}  // namespace detail
}  // namespace tovex::base
