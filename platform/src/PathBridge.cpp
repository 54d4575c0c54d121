// The path mapping of modules and processes: the machine's drives as tovex/paths.h maps them,
// plus the "Z:" drive for the host's "/", where every module and program outside the machine
// root (a build folder, a system library) has its Windows name, as Wine names them.
#include "PathBridge.h"

#include <algorithm>

#include "tovex/paths.h"

namespace tovex::platform {
namespace {

constexpr std::string_view kHostDrive = "Z:";

bool IsOnHostDrive(std::string_view windowsPath) {
    return windowsPath.size() >= 2 && (windowsPath[0] == 'Z' || windowsPath[0] == 'z') &&
           windowsPath[1] == ':';
}

// "Z:\a\b" is "/a/b"; a path that climbs above "/" names nothing.
std::optional<std::filesystem::path> HostDrivePath(std::string_view windowsPath) {
    std::string tail(windowsPath.substr(kHostDrive.size()));
    std::replace(tail.begin(), tail.end(), '\\', '/');
    const std::filesystem::path relative =
        std::filesystem::path(tail).relative_path().lexically_normal();
    if (!relative.empty() && *relative.begin() == "..")
        return std::nullopt;
    return (std::filesystem::path("/") / relative).lexically_normal();
}

}  // namespace

std::optional<std::filesystem::path> MapToHostPath(std::string_view windowsPath) {
    if (IsOnHostDrive(windowsPath))
        return HostDrivePath(windowsPath);
    return HostPath(windowsPath);
}

std::string MapToWindowsPath(const std::filesystem::path& hostPath) {
    std::error_code error;
    const std::filesystem::path file =
        std::filesystem::absolute(hostPath, error).lexically_normal();
    std::string windows = WindowsPath(file);
    if (!windows.empty())
        return windows;
    windows = std::string(kHostDrive) + file.string();
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

}  // namespace tovex::platform
