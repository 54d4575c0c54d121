// Test hooks of the stand-in's memory: how often a thread read the machine's memory status, and
// reservations that fail on demand as they fail when memory runs out, so that a test can show
// when an allocation asks for the status and what it does when memory is missing.
#pragma once

#include <cstdint>

#include "tovex/export.h"

namespace tovex::platform {

// The memory status reads (GlobalMemoryStatusEx, GlobalMemoryStatus) the calling thread made.
TOVEX_EXPORT std::uint64_t MemoryStatusReadCount();
// The next `count` calls of VirtualAlloc on the calling thread fail with
// ERROR_NOT_ENOUGH_MEMORY; 0 disarms what is left.
TOVEX_EXPORT void FailVirtualAllocations(int count);

}  // namespace tovex::platform
