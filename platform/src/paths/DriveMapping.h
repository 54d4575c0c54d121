// Where the machine's drives live on the host: drive X is the folder "drive_x" under the
// machine root, except Z:, which stands for the host's "/". Windows names are case-insensitive, so
// an existing file or folder is found whatever the case of the name asked for; names that do not
// exist yet keep the case given. Windows names are ANSI text, host names UTF-8.
#pragma once

#include <filesystem>
#include <string>

#include "paths/WindowsPathName.h"

namespace tovex::platform {

class DriveMapping {
public:
    static std::filesystem::path DriveFolder(char drive);
    // The host path of a resolved Windows path.
    static std::filesystem::path ToHost(const WindowsPathName& path);
    // The Windows path of a host path: on a drive of the machine root if it lies there, else
    // on Z:.
    static std::optional<WindowsPathName> ToWindows(const std::filesystem::path& hostPath);
    // The entry of `folder` whose name equals `name` (UTF-8) but for case: the exact name
    // when it exists, else the first such entry in byte order; nothing when there is none.
    static std::optional<std::string> FindEntry(const std::filesystem::path& folder,
                                                const std::string& name);
};

}  // namespace tovex::platform
