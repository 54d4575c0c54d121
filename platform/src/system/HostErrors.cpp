// Host errors as Windows errors.
#include "system/HostErrors.h"

#include <cerrno>
#include <system_error>

#include "fileapi.h"
#include "winerror.h"

namespace tovex::platform {

// Translates errno values into Windows error codes, using the path where errno alone says too
// little. FromErrno maps each known value, often several to one code, and hands ENOENT to Missing,
// because Windows distinguishes a missing file from a missing directory. Missing looks at the
// parent: if it is a directory, only the last component is absent. A parent that cannot be
// examined counts as a missing path, since the error_code overload reports failure without
// throwing.
DWORD HostErrors::Missing(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path.parent_path(), error) ? ERROR_FILE_NOT_FOUND
                                                                    : ERROR_PATH_NOT_FOUND;
}

DWORD HostErrors::FromErrno(int error, const std::filesystem::path& path) {
    switch (error) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return Missing(path);
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ELOOP:  // a symbolic link where the stand-in follows none
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EBUSY:
            return ERROR_BUSY;
        case EIO:
            return ERROR_IO_DEVICE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        // Values without a case of their own become a general failure, so an unmapped error is not
        // mistaken for success.
        default:
            return ERROR_GEN_FAILURE;
    }
}

}  // namespace tovex::platform
