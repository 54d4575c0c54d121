// The one entry for waiting on kernel objects of any kind. Waits on in-process objects go to
// the kernel core's WaitForObjects; a wait that includes a named object, whose state other
// processes change, looks at every object under all their locks at once and takes what it
// waits for in that same step, so that two processes can never both take one count.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "kernel/KernelObject.h"

namespace tovex::platform {

// As WaitForObjects: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or WAIT_TIMEOUT. Waits that
// include another process's objects look again every millisecond. Must not be called with
// KernelLock() held.
DWORD WaitForKernelObjects(std::span<KernelObject* const> objects, bool waitAll, DWORD timeoutMs);

// Equal for two handles to one object, also when each opened a named object by its name.
std::pair<std::uint64_t, std::uint64_t> ObjectIdentity(KernelObject* object);

}  // namespace tovex::platform
