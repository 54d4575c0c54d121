// Virtual memory: regions reserved at 64 KiB boundaries, whose pages are committed (readable
// as zeros at first), decommitted and released as on Windows. Every region is in a table, so
// an address that VirtualAlloc did not give is refused, never unmapped.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

struct Region {
    UINT_PTR size = 0;
    DWORD allocationProtect = 0;
    // Per page: its protection when committed, 0 while only reserved.
    std::vector<DWORD> pages;
};

struct RegionTable {
    std::mutex lock;
    std::map<UINT_PTR, Region> regions;  // by base address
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
    const UINT_PTR first = (start - base) / PageSize();
    const UINT_PTR last = (end - base) / PageSize();
    std::fill(region.pages.begin() + static_cast<std::ptrdiff_t>(first),
              region.pages.begin() + static_cast<std::ptrdiff_t>(last), 0);
}

// MEM_RESERVE, with MEM_COMMIT of the whole region when `commit`.
LPVOID ReserveRegion(UINT_PTR address, SIZE_T size, DWORD protect, bool commit) {
    const UINT_PTR base = RoundDown(address, kAllocationGranularity);
    const UINT_PTR end = (address + size + PageSize() - 1) / PageSize() * PageSize();
    const UINT_PTR length = end - base;
    void* mapped = MapReservation(base, length);
    if (mapped == nullptr)
        return FailWith<LPVOID>(address != 0 ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
    const auto start = reinterpret_cast<UINT_PTR>(mapped);
    Region region{length, protect, std::vector<DWORD>(length / PageSize(), 0)};
    if (commit && !CommitPages(region, start, start, start + length, protect)) {
        ::munmap(mapped, length);
        return FailWith<LPVOID>(ERROR_NOT_ENOUGH_MEMORY);
    }
    RegionTable& table = Regions();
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
