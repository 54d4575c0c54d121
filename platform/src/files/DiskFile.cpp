// Plain files.
#include "files/DiskFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/CheckedArithmetic.h"
#include "files/ByteRangeLocks.h"
#include "system/HostErrors.h"
#include "files/HostFileInfo.h"
#include "files/PendingRequest.h"
#include "fileapi.h"
#include "winerror.h"

namespace fs = std::filesystem;

namespace tovex::platform {
namespace {

// Opens plain files on the host with Windows creation, sharing and read-only rules, then serves
// reads, writes, seeks, times and range locks on the open descriptor. Opening runs in a fixed
// order: get a descriptor, check what it refers to, register the opener in OpenFileTable, and only
// then cut the contents. The ticket from that registration also names the opener in
// ByteRangeLocks, and closing gives it back to both tables. One mutex per file guards the
// descriptor, the position and the host locks.
constexpr int kAttempts = 8;

bool CreatesFile(DWORD disposition) {
    return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

bool TruncatesFile(DWORD disposition) {
    return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
}

// An opener that asked for neither reading nor writing, for example only for deletion, still gets
// a read-only descriptor, because the later checks and queries need one.
int AccessMode(const OpenFileTable::Opener& opener) {
    if (opener.write)
        return opener.read ? O_RDWR : O_WRONLY;
    return O_RDONLY;
}

// Opens or creates the descriptor. Never blocks on a FIFO (O_NONBLOCK until checked), and
// never goes through a symbolic link as the last name of a file it may change.
int OpenDescriptor(const fs::path& host, const DiskFile::Request& request, int mode, bool changes,
                   DWORD& error, bool& existed) {
    const int common = mode | O_CLOEXEC | O_NONBLOCK;
    const int noFollow = changes ? O_NOFOLLOW : 0;
    // Each round tries to create and then to open. It repeats only when the name existed for the
    // first call and was gone for the second, so the bound stops a name that keeps appearing and
    // vanishing from holding the caller forever.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (CreatesFile(request.disposition)) {
            // O_EXCL makes the host decide whether this call created the file, which a separate
            // existence check could not do reliably. The answer in `existed` later governs
            // truncation, the read-only check and removal after a failure.
            const int created = ::open(host.c_str(), common | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
            if (created >= 0) {
                existed = false;
                return created;
            }
            if (errno != EEXIST) {
                error = HostErrors::FromErrno(errno, host);
                return -1;
            }
            if (request.disposition == CREATE_NEW) {
                error = ERROR_FILE_EXISTS;
                return -1;
            }
        }
        const int opened = ::open(host.c_str(), common | noFollow);
        if (opened >= 0) {
            existed = true;
            return opened;
        }
        // Removed between the two attempts: create it after all.
        if (errno != ENOENT || !CreatesFile(request.disposition)) {
            error = HostErrors::FromErrno(errno, host);
            return -1;
        }
    }
    error = ERROR_ACCESS_DENIED;
    return -1;
}

// Checks what the opened file is; ERROR_SUCCESS when it may be used as asked.
DWORD CheckOpenedFile(int descriptor, const struct stat& info, bool existed, bool changes) {
    // Judged on the descriptor rather than the path, so the answer holds for the very file that
    // will be used even if the name is replaced meanwhile.
    if (!S_ISREG(info.st_mode))
        return ERROR_ACCESS_DENIED;  // folders (without backup semantics) and host specials
    // The host's open does not catch every case: an opener that only deletes has a read-only
    // descriptor, which a read-only file allows. A file just created is exempt.
    if (existed && changes && HostFileInfo::IsReadOnly(info.st_mode))
        return ERROR_ACCESS_DENIED;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0)
        return HostErrors::FromErrno(errno, {});
    return ERROR_SUCCESS;
}

}  // namespace

// Both flags describe the descriptor's mode, not the access asked for: an opener with neither read
// nor write counts as readable here.
DiskFile::DiskFile(int descriptor, OpenFileTable::FileId id, std::uint64_t ticket,
                   const OpenFileTable::Opener& opener, bool overlapped)
    : descriptor_(descriptor),
      id_(id),
      ticket_(ticket),
      readable_(AccessMode(opener) != O_WRONLY),
      writable_(AccessMode(opener) != O_RDONLY),
      overlapped_(overlapped) {}

DiskFile::~DiskFile() {
    Close();
}

std::shared_ptr<DiskFile> DiskFile::Open(const fs::path& host, const Request& request, DWORD& error,
                                         bool& existed) {
    const auto opener =
        OpenFileTable::ForAccess(request.access, request.share, request.flagsAndAttributes);
    const bool truncates = TruncatesFile(request.disposition);
    // Deletion and truncation count as changes even without write access. Creating dispositions
    // are added only for the open below, so OPEN_ALWAYS for reading refuses a symbolic link yet
    // accepts an existing read-only file.
    const bool changes = opener.write || opener.remove || truncates;
    const int descriptor =
        OpenDescriptor(host, request, AccessMode(opener),
                       changes || CreatesFile(request.disposition), error, existed);
    if (descriptor < 0)
        return nullptr;

    // For failures before a DiskFile owns the descriptor. The error code is computed as the
    // argument, before close or unlink can overwrite errno, and the name is removed only if this
    // call created it.
    auto fail = [&](DWORD failure) {
        ::close(descriptor);
        if (!existed)
            ::unlink(host.c_str());
        error = failure;
        return nullptr;
    };
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        return fail(HostErrors::FromErrno(errno, host));
    if (const DWORD refused = CheckOpenedFile(descriptor, info, existed, changes))
        return fail(refused);

    // Device and inode identify the file, so openers that reach it through different hard links
    // are still checked against each other.
    const OpenFileTable::FileId id{info.st_dev, info.st_ino};
    const bool deleteOnClose = (request.flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    const auto ticket =
        OpenFileTable::Add(id, opener, deleteOnClose ? std::optional(host) : std::nullopt);
    if (!ticket)
        return fail(ERROR_SHARING_VIOLATION);

    // From here the object owns descriptor and ticket. Later failures just return null and let the
    // destructor release both; using `fail` would close the descriptor twice.
    std::shared_ptr<DiskFile> file(new DiskFile(
        descriptor, id, *ticket, opener, (request.flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0));
    // Cut only after the sharing check has passed, so a refused open leaves the existing contents
    // untouched.
    if (existed && truncates && ::ftruncate(descriptor, 0) != 0) {
        error = HostErrors::FromErrno(errno, host);
        return nullptr;
    }
    // A new read-only file stays writable through the handle that created it.
    if (!existed && (request.flagsAndAttributes & FILE_ATTRIBUTE_READONLY))
        ::fchmod(descriptor, info.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
    return file;
}

void DiskFile::Close() {
    std::lock_guard lock(mutex_);
    // Makes a second call harmless, such as the destructor's after an explicit Close.
    if (descriptor_ < 0)
        return;
    // Closed before the tables let go, so that a deletion on close finds no open descriptor
    // and a waiting lock finds the host's locks gone.
    hostLocks_.reset();
    ::close(descriptor_);
    descriptor_ = -1;
    // Runs with this file's mutex held and takes the lock table's mutex and then KernelLock(), so
    // code holding either of those must not go on to take this mutex.
    ByteRangeLocks::Forget(id_, ticket_);
    OpenFileTable::Remove(id_, ticket_);
}

ULONGLONG DiskFile::StartOf(const IoRequest& request) const {
    return request.Offset().value_or(position_);
}

// Reading 20 bytes at offset 100 leaves a synchronous handle at position 120, while an overlapped
// handle keeps its old position. The caller holds the mutex.
void DiskFile::MovePast(const IoRequest& request, ULONGLONG start, DWORD bytes) {
    if (!request.Offset() || !overlapped_)
        position_ = start + bytes;
}

void DiskFile::Read(const std::shared_ptr<IoRequest>& request) {
    // Requests always come from the stand-in's own handles, which make PendingRequests; so
    // the data goes straight into the caller's buffer.
    auto& pending = static_cast<PendingRequest&>(*request);
    pending.CompleteInPlace([&](std::span<BYTE> buffer, DWORD& error) -> DWORD {
        std::lock_guard lock(mutex_);
        const ULONGLONG start = StartOf(*request);
        size_t total = 0;
        // Goes on after short reads until the buffer is full or the file ends. In a 10-byte file,
        // 8 bytes asked at offset 6 yield 4 and success.
        while (total < buffer.size()) {
            const ssize_t got = ::pread(descriptor_, buffer.data() + total, buffer.size() - total,
                                        static_cast<off_t>(start + total));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                error = HostErrors::FromErrno(errno, {});
                break;
            }
            if (got == 0)
                break;
            total += static_cast<size_t>(got);
        }
        // A read with an offset that starts at the end of the file reports it.
        if (error == ERROR_SUCCESS && total == 0 && !buffer.empty() && request->Offset())
            error = ERROR_HANDLE_EOF;
        // Also reached after an error, so the position passes the bytes that did arrive.
        MovePast(*request, start, static_cast<DWORD>(total));
        return static_cast<DWORD>(total);
    });
}

void DiskFile::Write(const std::shared_ptr<IoRequest>& request, std::span<const BYTE> data) {
    DWORD error = ERROR_SUCCESS;
    size_t total = 0;
    {
        std::lock_guard lock(mutex_);
        const ULONGLONG start = StartOf(*request);
        while (total < data.size()) {
            const ssize_t put = ::pwrite(descriptor_, data.data() + total, data.size() - total,
                                         static_cast<off_t>(start + total));
            if (put < 0 && errno == EINTR)
                continue;
            // A write that takes nothing ends the loop as a fault, since repeating it might never
            // finish.
            if (put <= 0) {
                error = put < 0 ? HostErrors::FromErrno(errno, {}) : ERROR_WRITE_FAULT;
                break;
            }
            total += static_cast<size_t>(put);
        }
        MovePast(*request, start, static_cast<DWORD>(total));
    }
    // Completed after the mutex is released, so whoever this wakes can use the file at once.
    request->Complete(error, static_cast<DWORD>(total));
}

DWORD DiskFile::Flush() {
    std::lock_guard lock(mutex_);
    return ::fsync(descriptor_) == 0 ? ERROR_SUCCESS : HostErrors::FromErrno(errno, {});
}

// With 100 bytes in the file, FILE_END and -30 give position 70, and -130 gives
// ERROR_NEGATIVE_SEEK. A failure leaves the position alone; a target past the end is accepted and
// does not grow the file.
DWORD DiskFile::Seek(LONGLONG distance, DWORD method, ULONGLONG maximum, ULONGLONG& position) {
    std::lock_guard lock(mutex_);
    LONGLONG origin = 0;
    if (method == FILE_CURRENT) {
        origin = static_cast<LONGLONG>(position_);
    } else if (method == FILE_END) {
        struct stat info {};
        if (::fstat(descriptor_, &info) != 0)
            return HostErrors::FromErrno(errno, {});
        origin = info.st_size;
    } else if (method != FILE_BEGIN) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::optional<LONGLONG> sum = base::TryAdd<LONGLONG>(origin, distance);
    if (!sum)
        return ERROR_INVALID_PARAMETER;
    const LONGLONG target = *sum;
    if (target < 0)
        return ERROR_NEGATIVE_SEEK;
    if (static_cast<ULONGLONG>(target) > maximum)
        return ERROR_INVALID_PARAMETER;
    position_ = static_cast<ULONGLONG>(target);
    position = position_;
    return ERROR_SUCCESS;
}

DWORD DiskFile::SetEndAtPosition() {
    std::lock_guard lock(mutex_);
    // A request's own offset can put the position beyond what the signed off_t holds; the cast
    // would turn it negative.
    if (position_ > static_cast<ULONGLONG>(INT64_MAX))
        return ERROR_INVALID_PARAMETER;
    // Cuts or extends: position 50 in a 100-byte file keeps the first 50 bytes, position 150 adds
    // 50 zero bytes. The position itself stays.
    return ::ftruncate(descriptor_, static_cast<off_t>(position_)) == 0
               ? ERROR_SUCCESS
               : HostErrors::FromErrno(errno, {});
}

DWORD DiskFile::Size(ULONGLONG& size) const {
    std::lock_guard lock(mutex_);
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0)
        return HostErrors::FromErrno(errno, {});
    size = static_cast<ULONGLONG>(info.st_size);
    return ERROR_SUCCESS;
}

DWORD DiskFile::Times(LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite) const {
    std::lock_guard lock(mutex_);
    const auto info = HostFileInfo::OfDescriptor(descriptor_);
    if (!info)
        return HostErrors::FromErrno(errno, {});
    if (creation != nullptr)
        *creation = info->creationTime;
    if (lastAccess != nullptr)
        *lastAccess = info->lastAccessTime;
    if (lastWrite != nullptr)
        *lastWrite = info->lastWriteTime;
    return ERROR_SUCCESS;
}

DWORD DiskFile::SetTimes(const FILETIME* lastAccess, const FILETIME* lastWrite) {
    // A missing or zero time leaves that time as it is.
    auto toHost = [](const FILETIME* time) {
        timespec result{};
        // UTIME_OMIT tells futimens to skip this entry; a real time replaces the whole value,
        // marker included.
        result.tv_nsec = UTIME_OMIT;
        if (time != nullptr && (time->dwLowDateTime != 0 || time->dwHighDateTime != 0))
            result = HostFileInfo::FromFileTime(*time);
        return result;
    };
    const timespec times[2] = {toHost(lastAccess), toHost(lastWrite)};
    std::lock_guard lock(mutex_);
    return ::futimens(descriptor_, times) == 0 ? ERROR_SUCCESS : HostErrors::FromErrno(errno, {});
}

const HostRangeLocks& DiskFile::HostLocks() {
    std::lock_guard lock(mutex_);
    // Made on first use and kept until Close, so all locks of this opener are mirrored through one
    // object.
    if (!hostLocks_)
        hostLocks_ = std::make_unique<HostRangeLocks>(descriptor_, readable_, writable_);
    return *hostLocks_;
}

DWORD DiskFile::LockRange(const ByteRange& range, bool exclusive, bool wait) {
    // The file's own lock is not held here: a lock that waits must not hold up reads and
    // writes through the same handle.
    return ByteRangeLocks::Lock({id_, ticket_, HostLocks()}, range, exclusive, wait);
}

// The range must equal a locked one: after locking bytes 0 to 9, unlocking 0 to 4 gives
// ERROR_NOT_LOCKED.
DWORD DiskFile::UnlockRange(const ByteRange& range) {
    return ByteRangeLocks::Unlock({id_, ticket_, HostLocks()}, range);
}

}  // namespace tovex::platform
