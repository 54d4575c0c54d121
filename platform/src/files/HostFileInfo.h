// What Windows tells about a file (attributes, size, the three FILETIMEs) read from the
// host's record of it.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <optional>

#include "windef.h"
#include "minwinbase.h"

namespace tovex::platform {

struct HostFileInfo {
    DWORD attributes = 0;  // FILE_ATTRIBUTE_*
    ULONGLONG size = 0;
    FILETIME creationTime{};
    FILETIME lastAccessTime{};
    FILETIME lastWriteTime{};

    // Of the file a path names (links followed), or of an open descriptor. Nothing when the
    // host cannot tell; errno then says why.
    static std::optional<HostFileInfo> OfPath(const std::filesystem::path& path);
    static std::optional<HostFileInfo> OfDescriptor(int descriptor);

    // Directories are FILE_ATTRIBUTE_DIRECTORY; files are FILE_ATTRIBUTE_ARCHIVE, and
    // FILE_ATTRIBUTE_READONLY when their owner may not write them (the one attribute kept).
    static DWORD AttributesOf(mode_t mode);
    static bool IsReadOnly(mode_t mode);

    // FILETIME counts 100-nanosecond steps since 1601-01-01 UTC.
    static FILETIME ToFileTime(const timespec& time);
    static timespec FromFileTime(const FILETIME& time);
};

}  // namespace tovex::platform
