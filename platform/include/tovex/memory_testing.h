// Test hooks of the stand-in's memory: how often a thread read the machine's memory status,
// reservations that fail on demand as they fail when memory runs out, so that a test can show
// when an allocation asks for the status and what it does when memory is missing, and the
// released regions kept for reuse.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tovex/export.h"

namespace tovex::platform {

// The memory status reads (GlobalMemoryStatusEx, GlobalMemoryStatus) the calling thread made.
TOVEX_EXPORT std::uint64_t MemoryStatusReadCount();
// The next `count` calls of VirtualAlloc on the calling thread fail with
// ERROR_NOT_ENOUGH_MEMORY; 0 disarms what is left.
TOVEX_EXPORT void FailVirtualAllocations(int count);

// Released VirtualAlloc regions that were committed whole as PAGE_READWRITE and never changed
// are kept mapped for the next such request of their size: regions of at least
// kKeptRegionSmallest bytes, at most kKeptRegionCount of them and kKeptRegionBytes together.
constexpr std::uint64_t kKeptRegionSmallest = 65536;
constexpr std::size_t kKeptRegionCount = 8;
constexpr std::uint64_t kKeptRegionBytes = std::uint64_t{64} << 20;

// The regions kept now.
struct KeptRegions {
    std::size_t count = 0;
    std::uint64_t bytes = 0;
};
TOVEX_EXPORT KeptRegions KeptReleasedRegions();
// Unmaps every kept region, so that a test starts from none.
TOVEX_EXPORT void DropKeptReleasedRegions();

}  // namespace tovex::platform
