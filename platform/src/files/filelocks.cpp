// Byte-range locks of open files: LockFile, UnlockFile, LockFileEx and UnlockFileEx.
#include <memory>

#include "files/ByteRange.h"
#include "files/DiskFile.h"
#include "files/FileHandle.h"
#include "files/IoStatus.h"
#include "errhandlingapi.h"
#include "fileapi.h"
#include "synchapi.h"
#include "winerror.h"

using namespace tovex::platform;

namespace {

// Carries out the four byte-range lock calls on the disk file behind a handle. Each call resolves
// the handle to a plain file, joins the DWORD halves into a 64-bit offset and length, and has the
// range checked before the disk file sees it. The plain calls answer through the return value and
// last error; the Ex calls take their offset from the OVERLAPPED and also complete it with the
// result. When a parameter or the handle is refused, the call returns early and leaves the
// OVERLAPPED as it was.
constexpr DWORD kLockFlags = LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK;

// The high half is widened before the shift, since shifting a 32-bit DWORD by 32 is undefined.
// High 1 and low 0x10 give 0x100000010.
ByteRange RangeOf(DWORD offsetLow, DWORD offsetHigh, DWORD lengthLow, DWORD lengthHigh) {
    return {(static_cast<ULONGLONG>(offsetHigh) << 32) | offsetLow,
            (static_cast<ULONGLONG>(lengthHigh) << 32) | lengthLow};
}

ByteRange RangeAt(const OVERLAPPED& overlapped, DWORD lengthLow, DWORD lengthHigh) {
    return RangeOf(overlapped.u.s.Offset, overlapped.u.s.OffsetHigh, lengthLow, lengthHigh);
}

BOOL Finish(DWORD error) {
    // Success leaves the thread's last error as it was; only a failure writes it.
    if (error == ERROR_SUCCESS)
        return TRUE;
    SetLastError(error);
    return FALSE;
}

// The Ex forms report through the OVERLAPPED as well, as a finished request does.
BOOL FinishOverlapped(DWORD error, LPOVERLAPPED overlapped) {
    // Status and count are filled in before the event is set, so a thread woken by it finds the
    // result there. A lock moves no bytes, hence the count of 0.
    overlapped->Internal = IoStatus::FromError(error);
    overlapped->InternalHigh = 0;
    // A failed request does not signal the event; its caller learns of it from the return value.
    if (error == ERROR_SUCCESS && overlapped->hEvent != nullptr)
        SetEvent(overlapped->hEvent);
    return Finish(error);
}

// The plain file a lock names, which must be open for reading or writing; null with the last
// error set otherwise.
std::shared_ptr<FileHandle> LockableFile(HANDLE handle) {
    auto file = FileHandle::PlainFileFromHandle(handle);
    // Either right is enough, so access is denied only to a handle with neither.
    if (file && !file->MayRead() && !file->MayWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

DWORD LockRange(FileHandle& file, const ByteRange& range, bool exclusive, bool wait) {
    if (!range.IsValid())
        return ERROR_INVALID_LOCK_RANGE;
    return file.Disk()->LockRange(range, exclusive, wait);
}

DWORD UnlockRange(FileHandle& file, const ByteRange& range) {
    if (!range.IsValid())
        return ERROR_INVALID_LOCK_RANGE;
    return file.Disk()->UnlockRange(range);
}

}  // namespace

BOOL WINAPI LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                     DWORD nNumberOfBytesToLockLow, DWORD nNumberOfBytesToLockHigh) {
    auto file = LockableFile(hFile);
    if (!file)
        return FALSE;
    const ByteRange range = RangeOf(dwFileOffsetLow, dwFileOffsetHigh, nNumberOfBytesToLockLow,
                                    nNumberOfBytesToLockHigh);
    // LockFile has no flags to choose with: it asks for an exclusive lock and does not wait for
    // it.
    return Finish(LockRange(*file, range, true, false));
}

BOOL WINAPI UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh,
                       DWORD nNumberOfBytesToUnlockLow, DWORD nNumberOfBytesToUnlockHigh) {
    auto file = LockableFile(hFile);
    if (!file)
        return FALSE;
    const ByteRange range = RangeOf(dwFileOffsetLow, dwFileOffsetHigh, nNumberOfBytesToUnlockLow,
                                    nNumberOfBytesToUnlockHigh);
    return Finish(UnlockRange(*file, range));
}

BOOL WINAPI LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                       DWORD nNumberOfBytesToLockHigh, LPOVERLAPPED lpOverlapped) {
    // The OVERLAPPED is required because it is the only source of the offset and is dereferenced
    // below.
    if (dwReserved != 0 || (dwFlags & ~kLockFlags) != 0 || lpOverlapped == nullptr)
        return Finish(ERROR_INVALID_PARAMETER);
    auto file = LockableFile(hFile);
    if (!file)
        return FALSE;
    const ByteRange range =
        RangeAt(*lpOverlapped, nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh);
    const bool exclusive = (dwFlags & LOCKFILE_EXCLUSIVE_LOCK) != 0;
    // Waiting is the default and the flag turns it off, so dwFlags of 0 asks for a shared lock
    // that waits.
    const bool wait = (dwFlags & LOCKFILE_FAIL_IMMEDIATELY) == 0;
    return FinishOverlapped(LockRange(*file, range, exclusive, wait), lpOverlapped);
}

BOOL WINAPI UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow,
                         DWORD nNumberOfBytesToUnlockHigh, LPOVERLAPPED lpOverlapped) {
    if (dwReserved != 0 || lpOverlapped == nullptr)
        return Finish(ERROR_INVALID_PARAMETER);
    auto file = LockableFile(hFile);
    if (!file)
        return FALSE;
    const ByteRange range =
        RangeAt(*lpOverlapped, nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh);
    return FinishOverlapped(UnlockRange(*file, range), lpOverlapped);
}
