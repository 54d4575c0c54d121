// The machine: processors, page size and allocation granularity, and memory figures read from
// the system (/proc/meminfo, else sysinfo).
#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "errhandlingapi.h"
#include "sysinfoapi.h"
#include "tovex/memory_testing.h"
#include "winerror.h"

namespace {

// Virtual memory is reserved in steps of 64 KiB, as on Windows.
constexpr DWORD kAllocationGranularity = 65536;
constexpr ULONG_PTR kLowestApplicationAddress = 0x10000;
// The last usable byte, not the one after it, which is why MemoryStatus adds 1 to the difference:
// the range holds 0x7FFFFFFE0000 bytes.
constexpr ULONG_PTR kHighestApplicationAddress = 0x7FFFFFFEFFFF;
constexpr DWORDLONG kKibibyte = 1024;

// The memory status reads of this thread, for MemoryStatusReadCount; only the thread itself
// touches it.
thread_local std::uint64_t t_memoryStatusReads = 0;

// All figures are in bytes. They stay zero when neither source can be read.
struct MachineMemory {
    DWORDLONG totalPhysical = 0;
    DWORDLONG availablePhysical = 0;
    DWORDLONG totalSwap = 0;
    DWORDLONG freeSwap = 0;
};

// One "Name:   123 kB" line of a /proc status file, in bytes.
std::optional<DWORDLONG> ReadKibibytes(const std::string& file, const std::string& name) {
    // The file is opened anew for each name, so the figures of one status come from successive
    // readings and may differ by a moment.
    std::ifstream input(file);
    std::string line;
    while (std::getline(input, line)) {
        // The colon is part of the comparison, so a longer name that merely begins with the wanted
        // one does not match.
        if (line.compare(0, name.size() + 1, name + ":") != 0)
            continue;
        std::istringstream fields(line.substr(name.size() + 1));
        DWORDLONG kibibytes = 0;
        // The extraction skips the blanks and stops before the unit: "   123 kB" gives 123,
        // returned as 125,952 bytes. A matching line without a number is passed over.
        if (fields >> kibibytes)
            return kibibytes * kKibibyte;
    }
    return std::nullopt;
}

MachineMemory ReadMachineMemory() {
    MachineMemory memory;
    const auto total = ReadKibibytes("/proc/meminfo", "MemTotal");
    const auto available = ReadKibibytes("/proc/meminfo", "MemAvailable");
    // Both physical figures must come from the same source, else the load could be computed from a
    // mismatched pair. Missing swap lines only mean zero swap.
    if (total && available) {
        memory.totalPhysical = *total;
        memory.availablePhysical = *available;
        memory.totalSwap = ReadKibibytes("/proc/meminfo", "SwapTotal").value_or(0);
        memory.freeSwap = ReadKibibytes("/proc/meminfo", "SwapFree").value_or(0);
        return memory;
    }
    struct sysinfo info {};
    if (::sysinfo(&info) == 0) {
        // sysinfo counts in units of mem_unit bytes, so every figure is multiplied by it. It has
        // no figure for available memory; free memory plus buffers takes its place, without the
        // page cache.
        memory.totalPhysical = DWORDLONG{info.totalram} * info.mem_unit;
        memory.availablePhysical = DWORDLONG{info.freeram + info.bufferram} * info.mem_unit;
        memory.totalSwap = DWORDLONG{info.totalswap} * info.mem_unit;
        memory.freeSwap = DWORDLONG{info.freeswap} * info.mem_unit;
    }
    return memory;
}

MEMORYSTATUSEX MemoryStatus() {
    // Both public status functions pass through here, so each call that gets past its argument
    // check counts once, even when no figures can be read.
    ++t_memoryStatusReads;
    const MachineMemory machine = ReadMachineMemory();
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(MEMORYSTATUSEX);
    // Guards the division when nothing could be read; the load then stays 0. With 16,000 bytes in
    // total and 4,000 available it is 12,000 * 100 / 16,000 = 75, rounded down.
    if (machine.totalPhysical > 0) {
        status.dwMemoryLoad = static_cast<DWORD>(
            (machine.totalPhysical - machine.availablePhysical) * 100 / machine.totalPhysical);
    }
    status.ullTotalPhys = machine.totalPhysical;
    status.ullAvailPhys = machine.availablePhysical;
    // The page file stands for what can be committed: memory and swap together.
    status.ullTotalPageFile = machine.totalPhysical + machine.totalSwap;
    status.ullAvailPageFile = machine.availablePhysical + machine.freeSwap;
    status.ullTotalVirtual = kHighestApplicationAddress - kLowestApplicationAddress + 1;
    const DWORDLONG used = ReadKibibytes("/proc/self/status", "VmSize").value_or(0);
    // The difference is unsigned, so a process larger than the range must give 0 rather than wrap
    // to a huge value. An unreadable VmSize counts as nothing used.
    status.ullAvailVirtual = used < status.ullTotalVirtual ? status.ullTotalVirtual - used : 0;
    return status;
}

WORD ProcessorArchitecture() {
#if defined(__x86_64__)
    return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
    return PROCESSOR_ARCHITECTURE_ARM64;
#else
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

// Zero is the answer for every build other than x86-64, ARM64 included.
DWORD ProcessorType() {
#if defined(__x86_64__)
    return PROCESSOR_AMD_X8664;
#else
    return 0;
#endif
}

}  // namespace

namespace tovex::platform {

std::uint64_t MemoryStatusReadCount() {
    return t_memoryStatusReads;
}

}  // namespace tovex::platform

void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
    if (lpSystemInfo == nullptr)
        return;
    // Filled here and copied out whole at the end, so fields that are not set below reach the
    // caller as zero.
    SYSTEM_INFO info{};
    info.wProcessorArchitecture = ProcessorArchitecture();
    info.dwPageSize = static_cast<DWORD>(::sysconf(_SC_PAGESIZE));
    info.lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kLowestApplicationAddress);
    info.lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(kHighestApplicationAddress);
    cpu_set_t processors;
    CPU_ZERO(&processors);
    // Counts the processors the calling thread may run on, not all that the machine has. Limited
    // to processors 0 and 2, it reports 2 processors and mask 5.
    if (::sched_getaffinity(0, sizeof processors, &processors) == 0) {
        info.dwNumberOfProcessors = static_cast<DWORD>(CPU_COUNT(&processors));
        // The mask has one bit per processor, 64 with 64-bit pointers. Processors numbered beyond
        // that are in the count but have no bit.
        for (int cpu = 0; cpu < static_cast<int>(sizeof(DWORD_PTR) * 8); ++cpu) {
            if (CPU_ISSET(cpu, &processors))
                info.dwActiveProcessorMask |= DWORD_PTR{1} << cpu;
        }
    } else {
        // Without the affinity set only the online count is known, and the mask stays zero.
        info.dwNumberOfProcessors = static_cast<DWORD>(::sysconf(_SC_NPROCESSORS_ONLN));
    }
    info.dwProcessorType = ProcessorType();
    info.dwAllocationGranularity = kAllocationGranularity;
    *lpSystemInfo = info;
}

BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer) {
    // The caller must set dwLength beforehand; any other size is refused and the buffer is left
    // untouched.
    if (lpBuffer == nullptr || lpBuffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpBuffer = MemoryStatus();
    return TRUE;
}

void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
    if (lpBuffer == nullptr)
        return;
    const MEMORYSTATUSEX status = MemoryStatus();
    // Unlike the Ex function, this one sets the length itself and does not look at what the caller
    // put there.
    lpBuffer->dwLength = sizeof(MEMORYSTATUS);
    lpBuffer->dwMemoryLoad = status.dwMemoryLoad;
    lpBuffer->dwTotalPhys = status.ullTotalPhys;
    lpBuffer->dwAvailPhys = status.ullAvailPhys;
    lpBuffer->dwTotalPageFile = status.ullTotalPageFile;
    lpBuffer->dwAvailPageFile = status.ullAvailPageFile;
    lpBuffer->dwTotalVirtual = status.ullTotalVirtual;
    lpBuffer->dwAvailVirtual = status.ullAvailVirtual;
}
