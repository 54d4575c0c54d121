// The path mapping of modules and processes: exactly the machine's mapping (tovex/paths.h),
// whose Z: drive names every module and program outside the machine root.
#include "process/PathBridge.h"

#include "tovex/paths.h"

namespace tovex::platform {

std::optional<std::filesystem::path> MapToHostPath(std::string_view windowsPath) {
    return HostPath(windowsPath);
}

std::string MapToWindowsPath(const std::filesystem::path& hostPath) {
    return WindowsPath(hostPath);
}

}  // namespace tovex::platform
