// The state of an event, mutex, semaphore or file mapping as plain data. An unnamed object
// keeps it in its own memory; a named one in the segment it shares with other processes,
// which is why nothing here may be a pointer or need a constructor.
#pragma once

#include <cstdint>

#include "process/ProcessRecord.h"

namespace tovex::platform {

struct EventState {
    std::uint32_t manualReset;
    std::uint32_t signaled;
};

struct MutexState {
    ProcessRecord ownerProcess;  // id 0: not owned
    std::uint32_t ownerThread;
    std::uint32_t recursion;  // how often the owner has taken it
    std::uint32_t abandoned;  // the owner ended without releasing it; the next taker learns so
    std::uint32_t unused;
};

struct SemaphoreState {
    std::int32_t count;
    std::int32_t maximum;
};

struct FileMappingState {
    std::uint64_t bytes;
    std::uint32_t protection;  // PAGE_*
    std::uint32_t unused;
};

union ObjectState {
    EventState event;
    MutexState mutex;
    SemaphoreState semaphore;
    FileMappingState mapping;
};

}  // namespace tovex::platform
