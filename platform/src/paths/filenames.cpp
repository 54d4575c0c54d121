// Files by name: deleting, moving, copying, attributes and temporary file names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/AnsiCodePage.h"
#include "system/CallFailure.h"
#include "paths/DriveMapping.h"
#include "system/HostErrors.h"
#include "files/HostFileInfo.h"
#include "paths/MachinePaths.h"
#include "files/OpenFileTable.h"
#include "errhandlingapi.h"
#include "fileapi.h"
#include "processthreadsapi.h"
#include "tovex/clock.h"
#include "winbase.h"
#include "winerror.h"
#include "system/ExportBoundary.h"

namespace fs = std::filesystem;
using namespace tovex::platform;

namespace {

// Implements the Windows calls that delete, move, copy, mark and name temporary files, on top of
// POSIX calls. Each takes a Windows name, has MachinePaths turn it into a host path, reads the
// file's status, and asks the process-wide OpenFileTable whether existing openers permit the
// action. Only after these checks does the host file change. Moves try a rename first and fall
// back to the copy routine that CopyFileA also uses. Helpers return a Windows error code, which
// the exported functions turn into their failure value plus the last error.
constexpr DWORD kEveryShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kKnownMoveFlags =
    MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
// The longest folder still leaves room in a MAX_PATH buffer: 246 characters, a separator, 3 of
// prefix, 4 hex digits, ".tmp" and the terminator come to 259 of 260 bytes.
constexpr size_t kLongestTempFolder = MAX_PATH - 14;

// Uses lstat, so a symbolic link is described itself and not the file it points to. On failure
// errno is left for the caller, who must read it before making another call.
std::optional<struct stat> LinkStatus(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info;
}

// Device and inode together identify a file, so two different paths to the same file share one
// entry.
OpenFileTable::FileId IdOf(const struct stat& info) {
    return OpenFileTable::FileId{info.st_dev, info.st_ino};
}

// True when every opener of the file shares deletion (renaming counts as deleting).
bool MayRemove(const struct stat& info) {
    OpenFileTable::Opener remover;
    remover.remove = true;
    // The remover itself shares everything, so a refusal can come only from what the other openers
    // do not share.
    remover.share = kEveryShare;
    return OpenFileTable::Allows(IdOf(info), remover);
}

// Why an existing file may not be deleted or replaced; ERROR_SUCCESS when it may.
DWORD RemovalRefused(const struct stat& info) {
    // Folders are refused because DeleteFileA and replacing moves work on files only. The
    // permission bits of a link say nothing about its target, so the read-only test skips links.
    if (S_ISDIR(info.st_mode) || (!S_ISLNK(info.st_mode) && HostFileInfo::IsReadOnly(info.st_mode)))
        return ERROR_ACCESS_DENIED;
    if (!MayRemove(info))
        return ERROR_SHARING_VIOLATION;
    return ERROR_SUCCESS;
}

// Copies the content, times and permissions of one open file to another.
DWORD CopyContent(int source, int target, const struct stat& info) {
    // A 64 KiB buffer on the heap keeps large copies off the stack.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        // A signal may interrupt the read before any data arrives; that is no error, and the read
        // is tried again.
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return HostErrors::FromErrno(errno, {});
        if (got == 0)
            break;
        // write may accept fewer bytes than asked, so the loop continues from the part already
        // written. With 65536 bytes read and 40000 written, the next turn writes the remaining
        // 25536.
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote =
                ::write(target, buffer.data() + put, static_cast<size_t>(got - put));
            if (wrote < 0 && errno == EINTR)
                continue;
            // Zero bytes written sets no errno, so it gets an error of its own; otherwise the loop
            // would never end.
            if (wrote <= 0)
                return wrote < 0 ? HostErrors::FromErrno(errno, {}) : ERROR_WRITE_FAULT;
            put += wrote;
        }
    }
    // The times are set after the last write, since writing would change the modification time
    // again. Failing to set times or permissions does not fail the copy.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(target, times);
    ::fchmod(target, info.st_mode & 07777);
    return ERROR_SUCCESS;
}

DWORD CopyFileContent(const fs::path& from, const fs::path& to, bool failIfExists) {
    // O_NONBLOCK keeps the open from waiting forever when the name is a pipe without a writer. The
    // flag is cleared again once the source is known to be a regular file.
    const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0)
        return HostErrors::FromErrno(errno, from);
    // From here on each step runs only while error is still ERROR_SUCCESS, so that every path
    // reaches the closing of both descriptors at the end.
    struct stat info {};
    DWORD error = ::fstat(source, &info) == 0 ? ERROR_SUCCESS : HostErrors::FromErrno(errno, from);
    OpenFileTable::Opener reader;
    reader.read = true;
    // The copy shares reading only, so it asks for a source that others are not writing.
    reader.share = FILE_SHARE_READ;
    if (error == ERROR_SUCCESS && !S_ISREG(info.st_mode))
        error = ERROR_ACCESS_DENIED;
    if (error == ERROR_SUCCESS && !OpenFileTable::Allows(IdOf(info), reader))
        error = ERROR_SHARING_VIOLATION;
    int target = -1;
    if (error == ERROR_SUCCESS) {
        // With O_EXCL the host refuses an existing target in the same step that creates it, which
        // also covers a file that appears after the caller's check.
        const int exclusive = failIfExists ? O_EXCL : 0;
        // O_NOFOLLOW makes the open fail on a link instead of overwriting the file behind it. Mode
        // 0600 keeps the content private to the owner until CopyContent sets the source's
        // permissions.
        target = ::open(to.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | exclusive, 0600);
        if (target < 0)
            error = errno == EEXIST ? ERROR_FILE_EXISTS : HostErrors::FromErrno(errno, to);
    }
    if (error == ERROR_SUCCESS) {
        ::fcntl(source, F_SETFL, ::fcntl(source, F_GETFL) & ~O_NONBLOCK);
        error = CopyContent(source, target, info);
    }
    // Only a target opened here is closed and, after an error, removed. When the open itself
    // failed, for example with EEXIST, whatever bears that name stays.
    if (target >= 0) {
        ::close(target);
        if (error != ERROR_SUCCESS)
            ::unlink(to.c_str());  // no half copy stays behind
    }
    ::close(source);
    return error;
}

// Why an existing target of a copy may not be overwritten; ERROR_SUCCESS when it may.
DWORD OverwriteRefused(const struct stat& target, const struct stat& source, bool failIfExists) {
    // The order of the tests decides which error is reported: an existing target gives
    // ERROR_FILE_EXISTS here even if it is also read-only or open.
    if (failIfExists)
        return ERROR_FILE_EXISTS;
    if (S_ISDIR(target.st_mode) || HostFileInfo::IsReadOnly(target.st_mode))
        return ERROR_ACCESS_DENIED;
    // Copying a file onto itself must stop here, because opening the target with O_TRUNC would
    // empty the source before it is read.
    if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        return ERROR_SHARING_VIOLATION;
    OpenFileTable::Opener writer;
    writer.write = true;
    writer.share = kEveryShare;
    return OpenFileTable::Allows(IdOf(target), writer) ? ERROR_SUCCESS : ERROR_SHARING_VIOLATION;
}

// The host path a move goes to. Renaming a file to another case of its own name maps, by the
// case-insensitive lookup, to the file itself; then the new name is the one given.
fs::path MoveTarget(const fs::path& mapped, const struct stat& source, LPCSTR newName) {
    // A target that is absent or is a different file needs no correction. Otherwise, renaming
    // readme.txt to README.TXT has mapped to the existing readme.txt, and renaming to that path
    // would change nothing.
    const auto target = LinkStatus(mapped);
    if (!target || target->st_dev != source.st_dev || target->st_ino != source.st_ino)
        return mapped;
    DWORD error = ERROR_SUCCESS;
    const auto resolved = MachinePaths::Resolve(newName, error);
    if (!resolved || resolved->IsDriveRoot())
        return mapped;
    // Keeps the host folder that was found and replaces only the last component, spelled as the
    // caller gave it and converted to the host's UTF-8.
    return mapped.parent_path() / AnsiCodePage::ToUtf8(resolved->Components().back());
}

DWORD Rename(const fs::path& from, const fs::path& to, bool replace) {
    // RENAME_NOREPLACE lets the kernel test for an existing target and rename in one step, so no
    // file created in between is overwritten.
    const unsigned flags = replace ? 0u : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0)
        return ERROR_SUCCESS;
    if (errno == EEXIST)
        return ERROR_ALREADY_EXISTS;
    // A host file system that cannot refuse to replace: the caller has checked already.
    if (errno == EINVAL && !replace && ::rename(from.c_str(), to.c_str()) == 0)
        return ERROR_SUCCESS;
    // When the plain rename was tried as well, errno is the one it left. A move between file
    // systems is reported here, and MoveFileExA looks for that error.
    return HostErrors::FromErrno(errno, to);
}

// Puts the number in upper-case hex without leading zeros: prefix "abc" and 31 give "abc1F.tmp". A
// 32-bit number needs at most 8 digits, so the buffer suffices.
std::string HexName(std::string_view prefix, UINT unique) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%X", unique);
    return std::string(prefix) + digits + ".tmp";
}

// Creates a new empty file under the first free number; returns it, or 0 with the error.
UINT CreateUniqueFile(const fs::path& folder, std::string_view prefix, DWORD& error) {
    // Time mixed with the process id makes processes start at different numbers, so they seldom
    // try the same names.
    const UINT start = static_cast<UINT>(Clock::NowMs() ^ GetCurrentProcessId());
    for (UINT step = 0; step <= 0xFFFFu; ++step) {
        // The 65536 steps visit each 16-bit number once, wrapping at the end: from FFFE come FFFF,
        // 0 and 1. Zero is skipped because it is the failure result.
        const UINT unique = (start + step) & 0xFFFFu;
        if (unique == 0)
            continue;
        const std::string name = AnsiCodePage::ToUtf8(HexName(prefix, unique));
        if (DriveMapping::FindEntry(folder, name))
            continue;  // taken, perhaps in another case
        // The lookup above cannot rule out another process taking the name meanwhile. O_EXCL
        // settles that: EEXIST moves on to the next number, and any other error ends the search.
        const int created = ::open((folder / name).c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (created >= 0) {
            ::close(created);
            return unique;
        }
        if (errno != EEXIST) {
            error = HostErrors::FromErrno(errno, folder / name);
            return 0;
        }
    }
    error = ERROR_FILE_EXISTS;
    return 0;
}

}  // namespace

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) try {
    // HostOf has already set the last error when it returns nothing, so a bare FALSE is enough.
    const auto host = MachinePaths::HostOf(lpFileName);
    if (!host)
        return FALSE;
    const auto info = LinkStatus(*host);
    if (!info)
        return FailWith(HostErrors::FromErrno(errno, *host));
    // unlink alone would not do: the host deletes read-only and open files, which Windows refuses.
    if (const DWORD refused = RemovalRefused(*info))
        return FailWith(refused);
    if (::unlink(host->c_str()) != 0)
        return FailWith(HostErrors::FromErrno(errno, *host));
    return TRUE;
}
// A function try block needs a handler, which this macro supplies. Its first argument must be the
// failure value of the function above, which differs between functions.
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) try {
    return MoveFileExA(lpExistingFileName, lpNewFileName, 0);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) try {
    // Unknown flags are refused before anything is touched, rather than silently ignored.
    if (lpNewFileName == nullptr || (dwFlags & ~kKnownMoveFlags) != 0)
        return FailWith(ERROR_INVALID_PARAMETER);
    const auto from = MachinePaths::HostOf(lpExistingFileName);
    if (!from)
        return FALSE;
    const auto source = LinkStatus(*from);
    if (!source)
        return FailWith(HostErrors::FromErrno(errno, *from));
    // Renaming takes the old name away, so the source needs the same consent from its openers as a
    // deletion.
    if (!MayRemove(*source))
        return FailWith(ERROR_SHARING_VIOLATION);
    const auto mapped = MachinePaths::HostOf(lpNewFileName);
    if (!mapped)
        return FALSE;
    const fs::path to = MoveTarget(*mapped, *source, lpNewFileName);
    const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    // Looks up the corrected path, not the mapped one. If it equals the source path, nothing is
    // replaced, and the refusal for existing targets must not apply.
    if (const auto target = LinkStatus(to); target && to != *from) {
        if (!replace)
            return FailWith(ERROR_ALREADY_EXISTS);
        if (const DWORD refused = RemovalRefused(*target))
            return FailWith(refused);
    }
    // Moving a file to exactly its own name must succeed, but RENAME_NOREPLACE would report it as
    // existing; hence replacing is permitted in that case.
    DWORD error = Rename(*from, to, replace || to == *from);
    // Another drive on another host file system: copy and delete, when allowed.
    if (error == ERROR_NOT_SAME_DEVICE && (dwFlags & MOVEFILE_COPY_ALLOWED) &&
        S_ISREG(source->st_mode)) {
        // Without the replace flag the copy creates its target exclusively. The source is removed
        // only after the whole copy has succeeded.
        error = CopyFileContent(*from, to, !replace);
        if (error == ERROR_SUCCESS)
            ::unlink(from->c_str());
    }
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) try {
    const auto from = MachinePaths::HostOf(lpExistingFileName);
    if (!from)
        return FALSE;
    const auto to = MachinePaths::HostOf(lpNewFileName);
    if (!to)
        return FALSE;
    struct stat source {};
    // stat follows links, so a link as source stands for the file it points to, matching the open
    // in CopyFileContent.
    if (::stat(from->c_str(), &source) != 0)
        return FailWith(HostErrors::FromErrno(errno, *from));
    if (S_ISDIR(source.st_mode))
        return FailWith(ERROR_ACCESS_DENIED);
    if (const auto target = LinkStatus(*to)) {
        if (const DWORD refused = OverwriteRefused(*target, source, bFailIfExists != FALSE))
            return FailWith(refused);
    }
    const DWORD error = CopyFileContent(*from, *to, bFailIfExists != FALSE);
    return error == ERROR_SUCCESS ? TRUE : FailWith(error);
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) try {
    const auto host = MachinePaths::HostOf(lpFileName);
    if (!host)
        return INVALID_FILE_ATTRIBUTES;
    struct stat info {};
    if (::stat(host->c_str(), &info) != 0) {
        SetLastError(HostErrors::FromErrno(errno, *host));
        return INVALID_FILE_ATTRIBUTES;
    }
    return HostFileInfo::AttributesOf(info.st_mode);
}
TOVEX_FAILS_AT_BOUNDARY(INVALID_FILE_ATTRIBUTES, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) try {
    // Only the read-only attribute of files is kept; Windows does not enforce it on folders,
    // and the host has no place for the others.
    const auto host = MachinePaths::HostOf(lpFileName);
    if (!host)
        return FALSE;
    struct stat info {};
    if (::stat(host->c_str(), &info) != 0)
        return FailWith(HostErrors::FromErrno(errno, *host));
    if (S_ISDIR(info.st_mode))
        return TRUE;
    // Setting the attribute removes write permission for everyone, so 0664 becomes 0444. Clearing
    // it gives write permission back to the owner alone, so 0444 becomes 0644.
    mode_t mode = info.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    if (::chmod(host->c_str(), mode) != 0)
        return FailWith(HostErrors::FromErrno(errno, *host));
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                             LPSTR lpTempFileName) try {
    if (lpPathName == nullptr || lpTempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string folderText = lpPathName;
    // The output buffer comes without a size, so the length must be limited before anything is
    // written to it.
    if (folderText.size() > kLongestTempFolder) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    const auto folder = MachinePaths::HostOf(lpPathName);
    if (!folder)
        return 0;
    std::error_code status;
    if (!fs::is_directory(*folder, status)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // Only the first three bytes of the prefix count; a null prefix is the same as an empty one.
    const std::string prefix =
        lpPrefixString != nullptr ? std::string(lpPrefixString).substr(0, 3) : std::string();
    if (!prefix.empty() && !WindowsPathName::IsValidName(prefix)) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    // A number given by the caller is only put into the name: no file is created and none is
    // looked for. Zero asks for a free number and creates the file.
    UINT unique = uUnique & 0xFFFFu;
    if (uUnique == 0) {
        DWORD error = ERROR_SUCCESS;
        unique = CreateUniqueFile(*folder, prefix, error);
        if (unique == 0) {
            SetLastError(error);
            return 0;
        }
    }
    const bool endsWithSeparator =
        !folderText.empty() && (folderText.back() == '\\' || folderText.back() == '/');
    // The result keeps the folder as the caller wrote it, even a relative one, and adds a
    // separator only if none is there.
    const std::string name = folderText + (endsWithSeparator ? "" : "\\") + HexName(prefix, unique);
    std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return uUnique != 0 ? uUnique : unique;
}
TOVEX_FAILS_AT_BOUNDARY(0u, ERROR_NOT_ENOUGH_MEMORY)
