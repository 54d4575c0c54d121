// Host failures (errno values) as the Windows error numbers a caller of the file functions
// expects.
#pragma once

#include <filesystem>

#include "windef.h"

namespace tovex::platform {

class HostErrors {
public:
    // ERROR_FILE_NOT_FOUND when the folder that would hold `path` exists, else
    // ERROR_PATH_NOT_FOUND: what Windows reports for a missing file.
    static DWORD Missing(const std::filesystem::path& path);
    // The Windows error for an errno from an operation on `path`.
    static DWORD FromErrno(int error, const std::filesystem::path& path);
};

}  // namespace tovex::platform
