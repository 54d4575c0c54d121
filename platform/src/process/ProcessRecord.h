// Who a process is, in a form that outlives it: its id and the instant it started. A process
// id alone can be reused by a new process; the pair cannot.
#pragma once

#include <cstdint>

namespace tovex::platform {

// Plain data, so that it can live in memory shared between processes.
struct ProcessRecord {
    std::int32_t id;  // 0: no process
    std::uint32_t unused;
    std::uint64_t startTime;  // clock ticks after boot, as the system reports it

    bool operator==(const ProcessRecord&) const = default;
};

// The calling process.
ProcessRecord CurrentProcessRecord();

// True while the process runs; a process that has ended but not yet been reaped (a zombie)
// counts as ended, and so does a newer process that reuses the id.
bool IsProcessAlive(const ProcessRecord& process);

}  // namespace tovex::platform
