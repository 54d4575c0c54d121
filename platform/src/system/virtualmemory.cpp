// Virtual memory: regions reserved at 64 KiB boundaries, whose pages are committed (readable
// as zeros at first), decommitted and released as on Windows. Every region is in a table, so
// an address that VirtualAlloc did not give is refused, never unmapped. A few large regions that
// were committed whole for reading and writing and released as they were are kept mapped after
// their release and handed out again, zeroed, to the next request of their size: zeroing memory
// that is already there costs less than the kernel's fault and zeroing of every fresh page.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include "system/CallFailure.h"
#include "errhandlingapi.h"
#include "memoryapi.h"
#include "tovex/memory_testing.h"
#include "winerror.h"

using tovex::platform::FailWith;

namespace {

constexpr UINT_PTR kAllocationGranularity = 65536;

// The VirtualAlloc calls of this thread still to fail, set by FailVirtualAllocations; only the
// thread itself touches it.
thread_local int t_failingAllocations = 0;

UINT_PTR PageSize() {
    static const auto size = static_cast<UINT_PTR>(::sysconf(_SC_PAGESIZE));
    return size;
}

UINT_PTR RoundDown(UINT_PTR value, UINT_PTR step) {
    return value / step * step;
}

// What is kept of released regions for reuse: regions of at least kKeptSmallest bytes, at most
// kKeptCount of them and kKeptBytes together. A kept region is handed out for a request of at
// most its size and more than half of it, and then cut to the request's pages.
constexpr auto kKeptSmallest = static_cast<UINT_PTR>(tovex::platform::kKeptRegionSmallest);
constexpr std::size_t kKeptCount = tovex::platform::kKeptRegionCount;
constexpr auto kKeptBytes = static_cast<UINT_PTR>(tovex::platform::kKeptRegionBytes);

struct Region {
    UINT_PTR size = 0;
    DWORD allocationProtect = 0;
    // Per page: its protection when committed, 0 while only reserved.
    std::vector<DWORD> pages;
    // Committed whole as PAGE_READWRITE when reserved, and never decommitted or given another
    // protection since: such a region is kept for reuse when it is released.
    bool reusable = false;
};

struct KeptRegion {
    UINT_PTR base = 0;
    UINT_PTR size = 0;
};

struct RegionTable {
    RegionTable() { kept.reserve(kKeptCount + 1); }  // keeping a region never allocates

    std::mutex lock;
    std::map<UINT_PTR, Region> regions;  // by base address
    std::vector<KeptRegion> kept;        // released regions still mapped, the latest last
    UINT_PTR keptBytes = 0;
};

RegionTable& Regions() {
    static RegionTable* table = new RegionTable;  // outlives every static destructor
    return *table;
}

// The system protection of a Windows page protection; -1 for one that is not known here.
int SystemProtection(DWORD protect) {
    switch (protect & ~(PAGE_NOCACHE | PAGE_WRITECOMBINE)) {
        case PAGE_NOACCESS:
            return PROT_NONE;
        case PAGE_READONLY:
            return PROT_READ;
        case PAGE_READWRITE:
        case PAGE_WRITECOPY:
            return PROT_READ | PROT_WRITE;
        case PAGE_EXECUTE:
            return PROT_EXEC;
        case PAGE_EXECUTE_READ:
            return PROT_READ | PROT_EXEC;
        case PAGE_EXECUTE_READWRITE:
        case PAGE_EXECUTE_WRITECOPY:
            return PROT_READ | PROT_WRITE | PROT_EXEC;
        default:
            return -1;  // PAGE_GUARD pages cannot be modelled; none or several protections
    }
}

// The region holding [start, end), or regions.end().
std::map<UINT_PTR, Region>::iterator FindRegion(RegionTable& table, UINT_PTR start, UINT_PTR end) {
    auto it = table.regions.upper_bound(start);
    if (it == table.regions.begin())
        return table.regions.end();
    --it;
    if (start < it->first || end > it->first + it->second.size)
        return table.regions.end();
    return it;
}

// Maps `size` bytes of inaccessible address space at a 64 KiB boundary; at `wanted` when
// given (and free). Null when it cannot.
void* MapReservation(UINT_PTR wanted, UINT_PTR size) {
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    if (wanted != 0) {
        void* address = ::mmap(reinterpret_cast<void*>(wanted), size, PROT_NONE,
                               flags | MAP_FIXED_NOREPLACE, -1, 0);
        if (address == MAP_FAILED)
            return nullptr;
        if (reinterpret_cast<UINT_PTR>(address) != wanted) {
            ::munmap(address, size);  // a kernel that took the address as a mere hint
            return nullptr;
        }
        return address;
    }
    // Map more than needed and trim both ends down to the aligned part.
    const UINT_PTR padded = size + kAllocationGranularity;
    void* raw = ::mmap(nullptr, padded, PROT_NONE, flags, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<UINT_PTR>(raw);
    const UINT_PTR aligned = RoundDown(start + kAllocationGranularity - 1, kAllocationGranularity);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const UINT_PTR tail = start + padded - (aligned + size);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    return reinterpret_cast<void*>(aligned);
}

bool CommitPages(Region& region, UINT_PTR base, UINT_PTR start, UINT_PTR end, DWORD protect) {
    if (::mprotect(reinterpret_cast<void*>(start), end - start, SystemProtection(protect)) != 0)
        return false;
    if (protect != PAGE_READWRITE)
        region.reusable = false;
    const UINT_PTR first = (start - base) / PageSize();
    const UINT_PTR last = (end - base) / PageSize();
    std::fill(region.pages.begin() + static_cast<std::ptrdiff_t>(first),
              region.pages.begin() + static_cast<std::ptrdiff_t>(last), protect);
    return true;
}

// Decommitted pages give their memory back and read as zeros when committed again.
void DecommitPages(Region& region, UINT_PTR base, UINT_PTR start, UINT_PTR end) {
    void* address = reinterpret_cast<void*>(start);
    ::mprotect(address, end - start, PROT_NONE);
    ::madvise(address, end - start, MADV_DONTNEED);
    region.reusable = false;
    const UINT_PTR first = (start - base) / PageSize();
    const UINT_PTR last = (end - base) / PageSize();
    std::fill(region.pages.begin() + static_cast<std::ptrdiff_t>(first),
              region.pages.begin() + static_cast<std::ptrdiff_t>(last), 0);
}

void DropKept(RegionTable& table, std::vector<KeptRegion>::iterator kept) {
    ::munmap(reinterpret_cast<void*>(kept->base), kept->size);
    table.keptBytes -= kept->size;
    table.kept.erase(kept);
}

// Unmaps the kept regions that overlap [start, end), so that the range can be reserved on
// purpose; answers whether there were any. The caller holds the table's lock.
bool DropKeptOverlapping(RegionTable& table, UINT_PTR start, UINT_PTR end) {
    bool dropped = false;
    for (auto kept = table.kept.begin(); kept != table.kept.end();) {
        if (kept->base < end && start < kept->base + kept->size) {
            DropKept(table, kept);
            dropped = true;
        } else {
            ++kept;
        }
    }
    return dropped;
}

// Keeps a released region for reuse, dropping the oldest kept regions past the bounds; answers
// false, keeping nothing, for a region that is not kept. The caller holds the table's lock.
bool Keep(RegionTable& table, UINT_PTR base, const Region& region) {
    if (!region.reusable || region.size < kKeptSmallest || region.size > kKeptBytes)
        return false;
    table.kept.push_back({base, region.size});
    table.keptBytes += region.size;
    while (table.kept.size() > kKeptCount || table.keptBytes > kKeptBytes)
        DropKept(table, table.kept.begin());
    return true;
}

// A kept region for `length` bytes of PAGE_READWRITE memory, cut to them and zeroed; null when
// none fits. The smallest region that holds them and is less than twice their size is taken.
void* TakeKept(UINT_PTR length) {
    if (length < kKeptSmallest)
        return nullptr;
    RegionTable& table = Regions();
    KeptRegion taken;
    {
        std::lock_guard lock(table.lock);
        auto best = table.kept.end();
        for (auto kept = table.kept.begin(); kept != table.kept.end(); ++kept) {
            if (kept->size >= length && kept->size / 2 < length &&
                (best == table.kept.end() || kept->size < best->size))
                best = kept;
        }
        if (best == table.kept.end())
            return nullptr;
        taken = *best;
        table.keptBytes -= taken.size;
        table.kept.erase(best);
    }
    // Neither kept nor in the table now, the region is this thread's alone until it is entered.
    if (taken.size > length)
        ::munmap(reinterpret_cast<void*>(taken.base + length), taken.size - length);
    std::memset(reinterpret_cast<void*>(taken.base), 0, length);
    return reinterpret_cast<void*>(taken.base);
}

// MEM_RESERVE, with MEM_COMMIT of the whole region when `commit`.
LPVOID ReserveRegion(UINT_PTR address, SIZE_T size, DWORD protect, bool commit) {
    const UINT_PTR base = RoundDown(address, kAllocationGranularity);
    const UINT_PTR end = (address + size + PageSize() - 1) / PageSize() * PageSize();
    const UINT_PTR length = end - base;
    RegionTable& table = Regions();
    const bool reusable = commit && protect == PAGE_READWRITE;
    Region region{length, protect, std::vector<DWORD>(length / PageSize(), 0), reusable};
    if (reusable && address == 0) {
        if (void* kept = TakeKept(length)) {
            std::fill(region.pages.begin(), region.pages.end(), protect);
            std::lock_guard lock(table.lock);
            table.regions.emplace(reinterpret_cast<UINT_PTR>(kept), std::move(region));
            return kept;
        }
    }
    void* mapped = MapReservation(base, length);
    if (mapped == nullptr) {
        // The range asked for may be a released region that is still kept; with none asked
        // for, the kept regions may be what the process is missing.
        bool dropped = false;
        {
            std::lock_guard lock(table.lock);
            dropped = DropKeptOverlapping(table, address != 0 ? base : 0,
                                          address != 0 ? base + length : ~UINT_PTR{0});
        }
        if (dropped)
            mapped = MapReservation(base, length);
    }
    if (mapped == nullptr)
        return FailWith<LPVOID>(address != 0 ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
    const auto start = reinterpret_cast<UINT_PTR>(mapped);
    if (commit && !CommitPages(region, start, start, start + length, protect)) {
        ::munmap(mapped, length);
        return FailWith<LPVOID>(ERROR_NOT_ENOUGH_MEMORY);
    }
    std::lock_guard lock(table.lock);
    table.regions.emplace(start, std::move(region));
    return mapped;
}

// MEM_COMMIT of pages inside a reserved region.
LPVOID CommitInRegion(UINT_PTR address, SIZE_T size, DWORD protect) {
    const UINT_PTR start = RoundDown(address, PageSize());
    const UINT_PTR end = (address + size + PageSize() - 1) / PageSize() * PageSize();
    RegionTable& table = Regions();
    std::lock_guard lock(table.lock);
    auto region = FindRegion(table, start, end);
    if (region == table.regions.end())
        return FailWith<LPVOID>(ERROR_INVALID_ADDRESS);
    if (!CommitPages(region->second, region->first, start, end, protect))
        return FailWith<LPVOID>(ERROR_NOT_ENOUGH_MEMORY);
    return reinterpret_cast<LPVOID>(start);
}

bool IsAcceptedAllocationType(DWORD type) {
    const DWORD known = MEM_COMMIT | MEM_RESERVE | MEM_TOP_DOWN;
    return (type & ~known) == 0 && (type & (MEM_COMMIT | MEM_RESERVE)) != 0;
}

}  // namespace

namespace tovex::platform {

void FailVirtualAllocations(int count) {
    t_failingAllocations = count > 0 ? count : 0;
}

KeptRegions KeptReleasedRegions() {
    RegionTable& table = Regions();
    std::lock_guard lock(table.lock);
    return {table.kept.size(), static_cast<std::uint64_t>(table.keptBytes)};
}

void DropKeptReleasedRegions() {
    RegionTable& table = Regions();
    std::lock_guard lock(table.lock);
    DropKeptOverlapping(table, 0, ~UINT_PTR{0});
}

}  // namespace tovex::platform

LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType,
                           DWORD flProtect) {
    const auto address = reinterpret_cast<UINT_PTR>(lpAddress);
    if (dwSize == 0 || !IsAcceptedAllocationType(flAllocationType) ||
        SystemProtection(flProtect) < 0)
        return FailWith<LPVOID>(ERROR_INVALID_PARAMETER);
    if (t_failingAllocations > 0) {
        --t_failingAllocations;
        return FailWith<LPVOID>(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (dwSize > ~UINT_PTR{0} - address - 2 * kAllocationGranularity)
        return FailWith<LPVOID>(ERROR_NOT_ENOUGH_MEMORY);
    const bool commit = (flAllocationType & MEM_COMMIT) != 0;
    // Committing with no address reserves too, as on Windows.
    if ((flAllocationType & MEM_RESERVE) || address == 0)
        return ReserveRegion(address, dwSize, flProtect, commit);
    return CommitInRegion(address, dwSize, flProtect);
}

BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
    const auto address = reinterpret_cast<UINT_PTR>(lpAddress);
    const bool release = dwFreeType == MEM_RELEASE;
    if ((!release && dwFreeType != MEM_DECOMMIT) || (release && dwSize != 0))
        return FailWith(ERROR_INVALID_PARAMETER);
    RegionTable& table = Regions();
    std::lock_guard lock(table.lock);
    if (release || dwSize == 0) {
        // The whole region: `lpAddress` must be its base.
        auto region = table.regions.find(address);
        if (region == table.regions.end())
            return FailWith(ERROR_INVALID_ADDRESS);
        if (release) {
            if (!Keep(table, address, region->second))
                ::munmap(lpAddress, region->second.size);
            table.regions.erase(region);
        } else {
            DecommitPages(region->second, address, address, address + region->second.size);
        }
        return TRUE;
    }
    if (dwSize > ~UINT_PTR{0} - address - PageSize())
        return FailWith(ERROR_INVALID_PARAMETER);
    const UINT_PTR start = RoundDown(address, PageSize());
    const UINT_PTR end = (address + dwSize + PageSize() - 1) / PageSize() * PageSize();
    auto region = FindRegion(table, start, end);
    if (region == table.regions.end())
        return FailWith(ERROR_INVALID_ADDRESS);
    DecommitPages(region->second, region->first, start, end);
    return TRUE;
}

SIZE_T WINAPI VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength) {
    if (lpBuffer == nullptr || dwLength < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_BAD_LENGTH);
        return 0;
    }
    const UINT_PTR page = RoundDown(reinterpret_cast<UINT_PTR>(lpAddress), PageSize());
    RegionTable& table = Regions();
    std::lock_guard lock(table.lock);
    auto region = FindRegion(table, page, page + 1);
    if (region == table.regions.end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return 0;
    }
    // The run of pages from `page` on that share its state and protection.
    const std::vector<DWORD>& pages = region->second.pages;
    const auto first =
        pages.begin() + static_cast<std::ptrdiff_t>((page - region->first) / PageSize());
    const auto runEnd = std::find_if(first, pages.end(), [&](DWORD p) { return p != *first; });
    MEMORY_BASIC_INFORMATION info{};
    info.BaseAddress = reinterpret_cast<PVOID>(page);
    info.AllocationBase = reinterpret_cast<PVOID>(region->first);
    info.AllocationProtect = region->second.allocationProtect;
    info.RegionSize = static_cast<SIZE_T>(std::distance(first, runEnd)) * PageSize();
    info.State = *first != 0 ? MEM_COMMIT : MEM_RESERVE;
    info.Protect = *first;
    info.Type = MEM_PRIVATE;
    *lpBuffer = info;
    return sizeof(MEMORY_BASIC_INFORMATION);
}
