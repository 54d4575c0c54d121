// A file mapping backed by memory rather than a file: a block of bytes that views map into
// the process. An unnamed one lives in this process only; a named one is the bytes after the
// header of its shared segment, the same memory in every process that maps it.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/KernelObject.h"
#include "kernel/SharedSegment.h"

namespace tovex::platform {

class FileMappingObject : public KernelObject {
public:
    static ObjectState InitialState(std::uint64_t bytes, DWORD protection);
    // Null with the Windows error when the memory cannot be had.
    static std::shared_ptr<FileMappingObject> CreateUnnamed(std::uint64_t bytes, DWORD protection,
                                                            DWORD& error);
    explicit FileMappingObject(std::shared_ptr<SharedSegment> segment);
    ~FileMappingObject() override;

    std::uint64_t Bytes() const { return bytes_; }

    // Maps `length` bytes (0: up to the end) from `offset` with FILE_MAP_* `access`. Null with
    // the Windows error for an offset off the 64 KiB grid (ERROR_MAPPED_ALIGNMENT), a range
    // beyond the mapping or an access its protection does not allow (ERROR_ACCESS_DENIED).
    void* MapView(DWORD access, std::uint64_t offset, std::uint64_t& length, DWORD& error);

private:
    FileMappingObject(int descriptor, std::uint64_t bytes, DWORD protection);

    std::shared_ptr<SharedSegment> segment_;  // null when unnamed
    int descriptor_;                          // owned when unnamed, else the segment's
    std::uint64_t dataOffset_;
    std::uint64_t bytes_;
    DWORD protection_;
};

}  // namespace tovex::platform
