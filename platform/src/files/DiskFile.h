// A plain file opened by CreateFileA: the FileObject of the machine's own files, with the
// creation dispositions, the sharing rules, the read-only attribute and deletion on close,
// and the position, size, times and byte-range locks that only plain files have. Requests on
// it are finished inside the call; an OVERLAPPED gives the offset.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "files/ByteRange.h"
#include "files/HostRangeLocks.h"
#include "files/OpenFileTable.h"
#include "minwinbase.h"
#include "tovex/devices.h"

namespace tovex::platform {

class DiskFile final : public FileObject {
public:
    // What CreateFileA asked for.
    struct Request {
        DWORD access = 0;
        DWORD share = 0;
        DWORD disposition = 0;
        DWORD flagsAndAttributes = 0;
    };

    // Opens or creates the file as `request` says. On failure gives null and sets `error`;
    // `existed` tells whether the file was there before.
    static std::shared_ptr<DiskFile> Open(const std::filesystem::path& host, const Request& request,
                                          DWORD& error, bool& existed);
    ~DiskFile() override;

    void Read(const std::shared_ptr<IoRequest>& request) override;
    void Write(const std::shared_ptr<IoRequest>& request, std::span<const BYTE> data) override;
    DWORD Flush() override;
    void Close() override;

    // Each gives ERROR_SUCCESS or a Windows error number. Seek leaves the position as it is
    // when the new one would be negative (ERROR_NEGATIVE_SEEK) or above `maximum`
    // (ERROR_INVALID_PARAMETER).
    DWORD Seek(LONGLONG distance, DWORD method, ULONGLONG maximum, ULONGLONG& position);
    DWORD SetEndAtPosition();
    DWORD Size(ULONGLONG& size) const;
    DWORD Times(LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) const;
    DWORD SetTimes(const FILETIME* lastAccess, const FILETIME* lastWrite);

    // Byte-range locks of this opener (see ByteRangeLocks.h): ERROR_SUCCESS,
    // ERROR_LOCK_VIOLATION (LockRange; without `wait` only), or ERROR_NOT_LOCKED (UnlockRange).
    DWORD LockRange(const ByteRange& range, bool exclusive, bool wait);
    DWORD UnlockRange(const ByteRange& range);

private:
    DiskFile(int descriptor, OpenFileTable::FileId id, std::uint64_t ticket,
             const OpenFileTable::Opener& opener, bool overlapped);
    // This opener's locks as other processes see them, made at the first lock.
    const HostRangeLocks& HostLocks();
    // Where a request without an offset starts; moved on afterwards unless the handle is
    // overlapped and the request carried its own offset.
    ULONGLONG StartOf(const IoRequest& request) const;
    void MovePast(const IoRequest& request, ULONGLONG start, DWORD bytes);

    mutable std::mutex mutex_;
    int descriptor_;
    const OpenFileTable::FileId id_;
    const std::uint64_t ticket_;
    const bool readable_;
    const bool writable_;
    const bool overlapped_;
    ULONGLONG position_ = 0;
    std::unique_ptr<HostRangeLocks> hostLocks_;
};

}  // namespace tovex::platform
