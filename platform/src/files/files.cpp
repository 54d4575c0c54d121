// Opening files and devices, reading and writing them, and the position, size and times of
// plain files.
#include <cstring>
#include <limits>

#include "system/CallFailure.h"
#include "files/DeviceOpeners.h"
#include "files/DiskFile.h"
#include "files/FileHandle.h"
#include "paths/MachinePaths.h"
#include "errhandlingapi.h"
#include "fileapi.h"
#include "handleapi.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

namespace fs = std::filesystem;
using namespace tovex::platform;

namespace {

// Turns the Win32 file calls into operations on a FileHandle found from the caller's HANDLE.
// CreateFileA sends device paths to the device openers and other names to disk files on the host,
// and either result is wrapped in a FileHandle and given a handle. ReadFile and WriteFile check
// rights and arguments, then pass Transfer a function that starts the request on the object. The
// position, size and time calls take plain files only and work through Disk(), which holds the
// position they share.
constexpr DWORD kKnownShareModes = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path must already be known as a device path, because substr throws when fewer than four
// characters are there. "\\.\COM1" is opened under the name "COM1".
HANDLE OpenDevice(std::string_view path, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags) {
    DeviceOpenRequest request;
    request.name = std::string(path.substr(4));  // after "\\.\"
    request.desiredAccess = access;
    request.shareMode = share;
    request.creationDisposition = disposition;
    request.flagsAndAttributes = flags;
    DWORD error = ERROR_SUCCESS;
    auto object = DeviceOpeners::Open(request, error);
    if (!object)
        return FailWith(error, INVALID_HANDLE_VALUE);
    // A device has no disk file, so the second argument is null; FlushFileBuffers tests Disk() for
    // this.
    const HANDLE handle =
        InsertHandle(std::make_shared<FileHandle>(std::move(object), nullptr, access, flags));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

HANDLE OpenDiskFile(LPCSTR name, const DiskFile::Request& request) {
    const auto host = MachinePaths::HostOf(name);
    // No error is set here, so the caller sees whatever last error HostOf left.
    if (!host)
        return INVALID_HANDLE_VALUE;
    DWORD error = ERROR_SUCCESS;
    bool existed = false;
    auto file = DiskFile::Open(*host, request, error, existed);
    if (!file)
        return FailWith(error, INVALID_HANDLE_VALUE);
    // The same file goes in twice, once as the general object for reads and writes and once as the
    // disk file for position, size and times.
    const HANDLE handle = InsertHandle(
        std::make_shared<FileHandle>(file, file, request.access, request.flagsAndAttributes));
    const bool reportsExisting =
        request.disposition == CREATE_ALWAYS || request.disposition == OPEN_ALWAYS;
    // These two dispositions succeed whether or not the file was there, and the last error tells
    // which. OPEN_ALWAYS on an existing file gives a valid handle with ERROR_ALREADY_EXISTS, while
    // OPEN_EXISTING on it gives ERROR_SUCCESS.
    SetLastError(existed && reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE /*hTemplateFile*/) try {
    // The dispositions are consecutive values from CREATE_NEW (1) to TRUNCATE_EXISTING (5), so two
    // comparisons refuse 0 and 6 alike.
    if (lpFileName == nullptr || dwCreationDisposition < CREATE_NEW ||
        dwCreationDisposition > TRUNCATE_EXISTING || (dwShareMode & ~kKnownShareModes) != 0)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    if (WindowsPathName::IsDevicePath(lpFileName))
        return OpenDevice(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition,
                          dwFlagsAndAttributes);
    // Truncating changes the file, so it needs a generic write right. Devices have branched off
    // above and are not held to this.
    if (dwCreationDisposition == TRUNCATE_EXISTING &&
        (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL)) == 0)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    return OpenDiskFile(lpFileName, DiskFile::Request{dwDesiredAccess, dwShareMode,
                                                      dwCreationDisposition, dwFlagsAndAttributes});
}
// Must stay directly after the body, since the function-level try needs its handler there.
TOVEX_FAILS_AT_BOUNDARY(INVALID_HANDLE_VALUE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) try {
    auto file = FileHandle::FromHandle(hFile);
    if (!file)
        return FALSE;
    if (!file->MayRead())
        return FailWith(ERROR_ACCESS_DENIED);
    // A null buffer is accepted when no bytes are asked for.
    if (lpBuffer == nullptr && nNumberOfBytesToRead > 0)
        return FailWith(ERROR_NOACCESS);
    // The byte count needs somewhere to go: the caller's variable, the OVERLAPPED, or both.
    if (lpNumberOfBytesRead == nullptr && lpOverlapped == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    // The start function captures `file` by reference, so it may run only while this call is still
    // active.
    return file->Transfer(
        static_cast<BYTE*>(lpBuffer), nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped,
        [&](const std::shared_ptr<IoRequest>& request) { file->Object().Read(request); });
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) try {
    auto file = FileHandle::FromHandle(hFile);
    if (!file)
        return FALSE;
    if (!file->MayWrite())
        return FailWith(ERROR_ACCESS_DENIED);
    if (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)
        return FailWith(ERROR_NOACCESS);
    if (lpNumberOfBytesWritten == nullptr && lpOverlapped == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    // A null buffer gets this far only with a length of 0, and then becomes an empty span.
    const std::span<const BYTE> data(static_cast<const BYTE*>(lpBuffer),
                                     lpBuffer != nullptr ? nNumberOfBytesToWrite : 0);
    // Transfer gets no buffer here, as the bytes to write travel in `data`, captured by the start
    // function.
    return file->Transfer(
        nullptr, 0, lpNumberOfBytesWritten, lpOverlapped,
        [&](const std::shared_ptr<IoRequest>& request) { file->Object().Write(request, data); });
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto file = FileHandle::FromHandle(hFile);
    if (!file)
        return FALSE;
    // The right to write is asked of disk files only; a device is flushed without it.
    if (file->Disk() != nullptr && !file->MayWrite())
        return FailWith(ERROR_ACCESS_DENIED);
    const DWORD error = file->Object().Flush();
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}

// A high part of -1 and a low part of -16 join to 0xFFFFFFFFFFFFFFF0, a move 16 bytes back. The
// low part passes through DWORD so that its sign does not spread over the high half.
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    auto file = FileHandle::PlainFileFromHandle(hFile);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // With a high part the two halves form one 64-bit distance; without, the low part alone
    // is a signed 32-bit distance and the result must fit in 32 bits.
    const LONGLONG distance =
        lpDistanceToMoveHigh == nullptr
            ? lDistanceToMove
            : static_cast<LONGLONG>(
                  (static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                  static_cast<DWORD>(lDistanceToMove));
    // Without the high pointer the position comes back in the 32-bit return value alone, so Seek
    // is given 0xFFFFFFFF as the limit.
    const ULONGLONG maximum = lpDistanceToMoveHigh == nullptr
                                  ? std::numeric_limits<DWORD>::max()
                                  : std::numeric_limits<ULONGLONG>::max();
    ULONGLONG position = 0;
    const DWORD error = file->Disk()->Seek(distance, dwMoveMethod, maximum, position);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_SET_FILE_POINTER;
    }
    // The caller's high part is both input and output, and is overwritten only once the seek has
    // succeeded. Position 0x100000010 stores 1 here and returns 0x10.
    if (lpDistanceToMoveHigh != nullptr)
        *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
    // A position whose low part is 0xFFFFFFFF looks like a failure; the error tells.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                             PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
    auto file = FileHandle::PlainFileFromHandle(hFile);
    if (!file)
        return FALSE;
    ULONGLONG position = 0;
    // The limit is the largest LONGLONG because the new position is handed back in the signed
    // QuadPart.
    const DWORD error =
        file->Disk()->Seek(liDistanceToMove.QuadPart, dwMoveMethod,
                           static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max()), position);
    if (error != ERROR_SUCCESS)
        return FailWith(error);
    if (lpNewFilePointer != nullptr)
        lpNewFilePointer->QuadPart = static_cast<LONGLONG>(position);
    return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    auto file = FileHandle::PlainFileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (!file->MayWrite())
        return FailWith(ERROR_ACCESS_DENIED);
    // The new end is the file's current position, so a caller seeks to the wanted length first.
    const DWORD error = file->Disk()->SetEndAtPosition();
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    auto file = FileHandle::PlainFileFromHandle(hFile);
    if (!file)
        return INVALID_FILE_SIZE;
    ULONGLONG size = 0;
    const DWORD error = file->Disk()->Size(size);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_FILE_SIZE;
    }
    if (lpFileSizeHigh != nullptr)
        *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
    // A size whose low half is 0xFFFFFFFF equals INVALID_FILE_SIZE, and only the cleared error
    // tells it from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto file = FileHandle::PlainFileFromHandle(hFile);
    if (!file)
        return FALSE;
    // The handle is looked up first, so a bad handle together with a null pointer reports the
    // handle's error.
    if (lpFileSize == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    ULONGLONG size = 0;
    const DWORD error = file->Disk()->Size(size);
    if (error != ERROR_SUCCESS)
        return FailWith(error);
    lpFileSize->QuadPart = static_cast<LONGLONG>(size);
    return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
    auto file = FileHandle::PlainFileFromHandle(hFile);
    if (!file)
        return FALSE;
    const DWORD error = file->Disk()->Times(lpCreationTime, lpLastAccessTime, lpLastWriteTime);
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}

BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* /*lpCreationTime*/,
                        const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
    // The host keeps no settable creation time; that one is left as it is.
    auto file = FileHandle::PlainFileFromHandle(hFile);
    if (!file)
        return FALSE;
    if (!file->MayWrite())
        return FailWith(ERROR_ACCESS_DENIED);
    // A set top bit would make the 64-bit time negative. Both times are tested before SetTimes
    // runs, so a bad second one does not leave the first already changed. A null time skips the
    // test.
    for (const FILETIME* time : {lpLastAccessTime, lpLastWriteTime}) {
        if (time != nullptr && (time->dwHighDateTime & 0x80000000u) != 0)
            return FailWith(ERROR_INVALID_PARAMETER);
    }
    const DWORD error = file->Disk()->SetTimes(lpLastAccessTime, lpLastWriteTime);
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}
