// File mapping services: memory shared under a name between processes, and its views.
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "system/CallFailure.h"
#include "kernel/FileMappingObject.h"
#include "kernel/NamedObjects.h"
#include "errhandlingapi.h"
#include "filemapapi.h"
#include "handleapi.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;

namespace {

// The views this process has mapped, by base address. Each keeps its mapping object alive,
// as a view keeps a mapping on Windows after its handle is closed.
struct View {
    // Recorded because munmap needs a length while UnmapViewOfFile is given only an address.
    std::uint64_t length;
    std::shared_ptr<FileMappingObject> mapping;
};

// The lock guards the map. Flushing relies on the map being sorted by base address to find the
// view around an inner address.
struct ViewTable {
    std::mutex lock;
    std::map<std::uintptr_t, View> views;
};

ViewTable& Views() {
    static auto* table = new ViewTable;  // outlives every static destructor
    return *table;
}

// Accepted in flProtect and then ignored; a SEC_ flag outside this set stays in the value and
// makes the protection check fail.
constexpr DWORD kSectionFlags = SEC_COMMIT | SEC_RESERVE | SEC_NOCACHE;

// Matches whole values, so a protection combined with a modifier is refused: PAGE_READWRITE
// passes, PAGE_READWRITE | PAGE_GUARD does not.
bool IsPageProtection(DWORD protection) {
    switch (protection) {
        case PAGE_READONLY:
        case PAGE_READWRITE:
        case PAGE_WRITECOPY:
        case PAGE_EXECUTE_READ:
        case PAGE_EXECUTE_READWRITE:
        case PAGE_EXECUTE_WRITECOPY:
            return true;
        default:
            return false;
    }
}

}  // namespace

HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES /*lpFileMappingAttributes*/,
                                 DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                 LPCSTR lpName) try {
    if (hFile != INVALID_HANDLE_VALUE) {
        // Mappings of files on disk are not offered; only memory shared under a name.
        return FailWith<HANDLE>(LookupHandle(hFile) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    }
    const DWORD protection = flProtect & ~kSectionFlags;
    // The cast comes before the shift because a 32-bit value cannot be shifted by 32. High 1 and
    // low 0x10 give 0x100000010.
    const std::uint64_t bytes =
        (static_cast<std::uint64_t>(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
    // Zero bytes are refused since no file is there to supply a size. The check precedes the name
    // lookup, so a caller reaching an existing mapping must pass valid values too.
    if (!IsPageProtection(protection) || bytes == 0)
        return FailWith<HANDLE>(ERROR_INVALID_PARAMETER);

    SharedSegment::Opening opening = CreateNamedObject(
        lpName, SharedKind::FileMapping, FileMappingObject::InitialState(bytes, protection), bytes);
    if (opening.error != ERROR_SUCCESS)
        return FailWith<HANDLE>(opening.error);
    if (opening.segment) {
        // An existing mapping keeps its own size and protection.
        return HandOut(std::make_shared<FileMappingObject>(std::move(opening.segment)),
                       opening.existed);
    }
    // Success without a segment leads here: the mapping has no name, so it can never have existed
    // before.
    DWORD error = ERROR_SUCCESS;
    auto mapping = FileMappingObject::CreateUnnamed(bytes, protection, error);
    if (!mapping)
        return FailWith<HANDLE>(error);
    return HandOut(std::move(mapping), false);
}
// Supplies the handler for the function try block opened after the signature, with the result and
// error code for a failure such as make_shared running out of memory.
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HANDLE WINAPI OpenFileMappingA(DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/,
                               LPCSTR lpName) try {
    SharedSegment::Opening opening = OpenNamedObject(lpName, SharedKind::FileMapping);
    if (opening.error != ERROR_SUCCESS)
        return FailWith<HANDLE>(opening.error);
    return InsertHandle(std::make_shared<FileMappingObject>(std::move(opening.segment)));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HANDLE>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                            DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                            SIZE_T dwNumberOfBytesToMap) try {
    auto mapping = LookupHandleAs<FileMappingObject>(hFileMappingObject,
                                                     tovex::platform::ObjectKind::FileMapping);
    if (!mapping)
        return FailWith<HANDLE>(ERROR_INVALID_HANDLE);
    const std::uint64_t offset =
        (static_cast<std::uint64_t>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
    // Whatever this variable holds after MapView is the length the table records and munmap later
    // receives.
    std::uint64_t length = dwNumberOfBytesToMap;
    DWORD error = ERROR_SUCCESS;
    void* address = mapping->MapView(dwDesiredAccess, offset, length, error);
    if (address == nullptr)
        return FailWith<HANDLE>(error);
    ViewTable& table = Views();
    // Taken only once the view is mapped, so MapView itself runs outside the table's lock.
    std::lock_guard lock(table.lock);
    table.views[reinterpret_cast<std::uintptr_t>(address)] = View{length, std::move(mapping)};
    return address;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<LPVOID>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
    std::shared_ptr<FileMappingObject> mapping;  // let go of after the table's lock
    ViewTable& table = Views();
    // Held across both munmap and erase: once munmap returns, another thread may be given the same
    // address, and its entry must not be stored until the old one is gone, or the erase would
    // remove the new view.
    std::lock_guard lock(table.lock);
    // Only the exact base address matches; for a view at 0x10000, passing 0x11000 fails.
    auto view = table.views.find(reinterpret_cast<std::uintptr_t>(lpBaseAddress));
    if (view == table.views.end())
        return FailWith(ERROR_INVALID_ADDRESS);
    ::munmap(const_cast<void*>(lpBaseAddress), view->second.length);
    mapping = std::move(view->second.mapping);
    table.views.erase(view);
    return TRUE;
}

BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
    const auto address = reinterpret_cast<std::uintptr_t>(lpBaseAddress);
    ViewTable& table = Views();
    // Kept until msync returns, so UnmapViewOfFile cannot remove the view in the middle of a
    // flush.
    std::lock_guard lock(table.lock);
    // The view that holds the address: the last one starting at or before it.
    auto view = table.views.upper_bound(address);
    // No view starts at or before the address, or the table is empty; stepping back from begin
    // would be undefined.
    if (view == table.views.begin())
        return FailWith(ERROR_INVALID_ADDRESS);
    --view;
    const std::uintptr_t viewEnd = view->first + view->second.length;
    // The address may lie in the gap behind the view found. With base 0x10000 and length 0x2000,
    // 0x11800 is inside and 0x12000 is not.
    if (address >= viewEnd)
        return FailWith(ERROR_INVALID_ADDRESS);
    std::uintptr_t end = viewEnd;
    // Zero or too large a count means up to the view's end. Comparing with the remaining bytes
    // avoids an overflow in address + count.
    if (dwNumberOfBytesToFlush != 0 && dwNumberOfBytesToFlush < viewEnd - address)
        end = address + dwNumberOfBytesToFlush;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // msync wants a page-aligned start. With 4096-byte pages 0x11800 becomes 0x11000, and the
    // length grows by the same 0x800 bytes.
    const std::uintptr_t start = address / page * page;
    if (::msync(reinterpret_cast<void*>(start), end - start, MS_SYNC) != 0)
        return FailWith(ERROR_INVALID_ADDRESS);
    return TRUE;
}
