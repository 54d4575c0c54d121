// Windows paths resolved against the process's current directory and mapped to the host:
// what every file function of the stand-in starts with.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "paths/WindowsPathName.h"

namespace tovex::platform {

class MachinePaths {
public:
    // Resolves a path against the current directory; `error` as WindowsPathName::Resolve.
    static std::optional<WindowsPathName> Resolve(std::string_view text, DWORD& error);
    // The host path of a resolved path; the standard folders exist afterwards.
    static std::filesystem::path ToHost(const WindowsPathName& path);

    // For the file functions: resolves and maps a caller's name. On failure gives nothing and
    // sets the last error (ERROR_INVALID_PARAMETER for no name at all).
    static std::optional<std::filesystem::path> HostOf(LPCSTR name);

    static WindowsPathName CurrentDirectory();
    static void SetCurrentDirectory(const WindowsPathName& folder);
};

}  // namespace tovex::platform
