// Hooks for tests of code that draws.
#pragma once

#include <cstddef>

#include "tovex/export.h"

namespace tovex::platform {

// The memory surfaces, bitmaps and fonts the process made and has not deleted yet (the
// system's own objects left out): a call that releases what it makes leaves it unchanged.
TOVEX_EXPORT std::size_t DrawingObjectsInUse();

}  // namespace tovex::platform
