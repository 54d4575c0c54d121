// Test hook of the stand-in's kernel objects: how many handles and named objects this process
// holds open, so that a long run can show that neither grows and that nothing is left once the
// last driver is closed.
#pragma once

#include <cstddef>

#include "tovex/export.h"

namespace tovex::platform {

// The handles of this process that are open now (not the pseudo handles of GetCurrentThread
// and GetCurrentProcess, which are never opened).
TOVEX_EXPORT std::size_t OpenHandleCount();
// The named events, mutexes, semaphores and file mappings this process holds open now, each
// opening once (two handles that opened one name count twice, as each holds the object).
TOVEX_EXPORT std::size_t OpenNamedObjectCount();

}  // namespace tovex::platform
