// Windows' view of a host file.
#include "files/HostFileInfo.h"

#include <fcntl.h>

#include "fileapi.h"

namespace tovex::platform {
namespace {

// 100-nanosecond steps from 1601-01-01 to 1970-01-01.
constexpr ULONGLONG kUnixEpochInFileTime = 116444736000000000ull;
constexpr ULONGLONG kStepsPerSecond = 10000000ull;

// statx has a timestamp type of its own; copying it into a timespec lets ToFileTime serve both.
timespec FromStatx(const statx_timestamp& time) {
    timespec result{};
    result.tv_sec = time.tv_sec;
    result.tv_nsec = time.tv_nsec;
    return result;
}

std::optional<HostFileInfo> Read(int folder, const char* path, int flags) {
    struct statx record {};
    if (::statx(folder, path, flags, STATX_BASIC_STATS | STATX_BTIME, &record) != 0)
        return std::nullopt;
    HostFileInfo info;
    info.attributes = HostFileInfo::AttributesOf(record.stx_mode);
    // The host's size of a directory describes its own storage, so directories report 0.
    info.size = S_ISDIR(record.stx_mode) ? 0 : record.stx_size;
    // A file system that keeps no birth time gives the last change of the content instead.
    const statx_timestamp& born =
        (record.stx_mask & STATX_BTIME) != 0 ? record.stx_btime : record.stx_mtime;
    info.creationTime = HostFileInfo::ToFileTime(FromStatx(born));
    info.lastAccessTime = HostFileInfo::ToFileTime(FromStatx(record.stx_atime));
    info.lastWriteTime = HostFileInfo::ToFileTime(FromStatx(record.stx_mtime));
    return info;
}

}  // namespace

std::optional<HostFileInfo> HostFileInfo::OfPath(const std::filesystem::path& path) {
    return Read(AT_FDCWD, path.c_str(), 0);
}

std::optional<HostFileInfo> HostFileInfo::OfDescriptor(int descriptor) {
    // With AT_EMPTY_PATH and an empty path, statx describes the descriptor itself, so the file
    // needs no name any more.
    return Read(descriptor, "", AT_EMPTY_PATH);
}

bool HostFileInfo::IsReadOnly(mode_t mode) {
    // Only the owner's write bit counts: mode 0444 is read-only, 0644 is not. Directories never
    // are.
    return !S_ISDIR(mode) && (mode & S_IWUSR) == 0;
}

DWORD HostFileInfo::AttributesOf(mode_t mode) {
    if (S_ISDIR(mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return FILE_ATTRIBUTE_ARCHIVE | (IsReadOnly(mode) ? FILE_ATTRIBUTE_READONLY : 0);
}

FILETIME HostFileInfo::ToFileTime(const timespec& time) {
    // One and a half seconds after 1970 gives 116444736000000000 + 10000000 + 5000000 =
    // 116444736015000000. Nanoseconds below a full 100 are cut off. A negative tv_sec wraps in the
    // unsigned product, and adding the epoch wraps it back, so dates shortly before 1970 come out
    // right.
    const ULONGLONG steps = kUnixEpochInFileTime +
                            static_cast<ULONGLONG>(time.tv_sec) * kStepsPerSecond +
                            static_cast<ULONGLONG>(time.tv_nsec) / 100;
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(steps);
    result.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    return result;
}

timespec HostFileInfo::FromFileTime(const FILETIME& time) {
    // The subtraction is signed because times before 1970 give a negative count of steps.
    const auto steps = static_cast<LONGLONG>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) |
                                             time.dwLowDateTime) -
                       static_cast<LONGLONG>(kUnixEpochInFileTime);
    const LONGLONG perSecond = static_cast<LONGLONG>(kStepsPerSecond);
    // Division truncates toward zero, so one step before 1970 (-1) gives 0 seconds and remainder
    // -1; the correction below turns that into -1 seconds and 9999999 steps, or 999999900 ns.
    LONGLONG seconds = steps / perSecond;
    LONGLONG remainder = steps % perSecond;
    if (remainder < 0) {  // before 1970: keep the nanoseconds positive
        remainder += perSecond;
        --seconds;
    }
    timespec result{};
    result.tv_sec = static_cast<time_t>(seconds);
    // The remainder is at most 9999999 here, so the product stays below one second, as tv_nsec
    // requires.
    result.tv_nsec = static_cast<decltype(result.tv_nsec)>(remainder * 100);
    return result;
}

}  // namespace tovex::platform
