// File mappings and their views' memory.
#include "kernel/FileMappingObject.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "filemapapi.h"
#include "winerror.h"

namespace tovex::platform {
namespace {

// Views start on multiples of the allocation granularity, as on Windows.
constexpr std::uint64_t kAllocationGranularity = 64 * 1024;

// PAGE_WRITECOPY is left out because this is asked only for shared write views; a copy view's
// writes stay private.
bool AllowsWrite(DWORD protection) {
    return protection == PAGE_READWRITE || protection == PAGE_EXECUTE_READWRITE;
}

bool AllowsExecute(DWORD protection) {
    return protection == PAGE_EXECUTE_READ || protection == PAGE_EXECUTE_READWRITE ||
           protection == PAGE_EXECUTE_WRITECOPY;
}

}  // namespace

ObjectState FileMappingObject::InitialState(std::uint64_t bytes, DWORD protection) {
    ObjectState state{};
    state.mapping.bytes = bytes;
    state.mapping.protection = protection;
    return state;
}

std::shared_ptr<FileMappingObject> FileMappingObject::CreateUnnamed(std::uint64_t bytes,
                                                                    DWORD protection,
                                                                    DWORD& error) {
    const int descriptor = ::memfd_create("tovex-file-mapping", MFD_CLOEXEC);
    if (descriptor < 0) {
        error = errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES
                                                   : ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    // The size is checked before the cast because off_t is signed. No object owns the descriptor
    // yet, so a failure has to close it here.
    if (bytes > static_cast<std::uint64_t>(INT64_MAX) ||
        ::ftruncate(descriptor, static_cast<off_t>(bytes)) != 0) {
        ::close(descriptor);
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    return std::shared_ptr<FileMappingObject>(new FileMappingObject(descriptor, bytes, protection));
}

FileMappingObject::FileMappingObject(int descriptor, std::uint64_t bytes, DWORD protection)
    : KernelObject(ObjectKind::FileMapping),
      descriptor_(descriptor),
      dataOffset_(0),
      bytes_(bytes),
      protection_(protection) {}

// segment_ is declared before the other members and so initialised first; they must read from it,
// as the parameter has been moved from by then.
FileMappingObject::FileMappingObject(std::shared_ptr<SharedSegment> segment)
    : KernelObject(ObjectKind::FileMapping),
      segment_(std::move(segment)),
      descriptor_(segment_->Descriptor()),
      dataOffset_(segment_->DataOffset()),
      bytes_(segment_->DataBytes()) {
    // The protection is in the segment's shared state, so it is read under the segment's lock.
    SegmentLockGuard lock(segment_.get());
    protection_ = segment_->State().mapping.protection;
}

FileMappingObject::~FileMappingObject() {
    // Views already mapped outlive the close, since mmap keeps its own hold on the memory.
    if (!segment_)
        ::close(descriptor_);
}

void* FileMappingObject::MapView(DWORD access, std::uint64_t offset, std::uint64_t& length,
                                 DWORD& error) {
    // Only the copy bit alone, with or without execute, makes a private view; combined with the
    // write bit it gives a shared one.
    const bool copy = (access & ~FILE_MAP_EXECUTE) == FILE_MAP_COPY;
    const bool write = !copy && (access & FILE_MAP_WRITE) != 0;
    const bool read = copy || write || (access & FILE_MAP_READ) != 0;
    const bool execute = (access & FILE_MAP_EXECUTE) != 0;
    // Execute access on its own is refused here.
    if (!read) {
        error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    if (offset % kAllocationGranularity != 0) {
        error = ERROR_MAPPED_ALIGNMENT;
        return nullptr;
    }
    // Testing the offset first keeps the subtraction from wrapping. In a mapping of 100000 bytes,
    // offset 65536 leaves 34464, so a length of 34465 is denied. An empty mapping has no valid
    // offset.
    if (offset >= bytes_ || length > bytes_ - offset || (write && !AllowsWrite(protection_)) ||
        (execute && !AllowsExecute(protection_)) || protection_ == PAGE_NOACCESS) {
        error = ERROR_ACCESS_DENIED;
        return nullptr;
    }
    // The caller gets the real length back through the reference: 34464 in the same example.
    if (length == 0)
        length = bytes_ - offset;

    int pageProtection = PROT_READ;
    if (write || copy)
        pageProtection |= PROT_WRITE;
    if (execute)
        pageProtection |= PROT_EXEC;
    // MAP_PRIVATE keeps a copy view's writes out of the mapping, which is why it may have
    // PROT_WRITE without AllowsWrite. mmap needs a page-aligned offset, so dataOffset_ must be a
    // multiple of the page size too.
    void* address = ::mmap(nullptr, length, pageProtection, copy ? MAP_PRIVATE : MAP_SHARED,
                           descriptor_, static_cast<off_t>(dataOffset_ + offset));
    if (address == MAP_FAILED) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    return address;
}

}  // namespace tovex::platform
