// The refusal of a size that does not fit its type.
#include "base/CheckedArithmetic.h"

namespace tovex::base {

SizeOverflow::SizeOverflow() : std::overflow_error("a size does not fit its type") {}

namespace detail {

void ThrowSizeOverflow() {
    throw SizeOverflow();
}

}  // namespace detail
}  // namespace tovex::base
