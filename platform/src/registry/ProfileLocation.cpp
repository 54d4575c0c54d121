// Profile file names to host files.
#include "registry/ProfileLocation.h"

#include <string>
#include <string_view>

#include "errhandlingapi.h"
#include "fileapi.h"
#include "winerror.h"
#include "tovex/paths.h"

namespace tovex::platform {
namespace {

bool IsBareFileName(std::string_view name) {
    return name.find_first_of("\\/:") == std::string_view::npos;
}

std::string WindowsFolder() {
    char folder[MAX_PATH + 1] = {};
    const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    if (length == 0 || length > MAX_PATH)
        return "C:\\Windows";
    return std::string(folder, length);
}

}  // namespace

std::optional<std::filesystem::path> ProfileHostPath(LPCSTR fileName) {
    const std::string_view name = fileName != nullptr ? fileName : "win.ini";
    if (!IsBareFileName(name))
        return HostPath(name);
    // A bare name must stay a file of the Windows folder ("..", "" and the like do not).
    if (!IsPlainFileName(name)) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return HostPath(WindowsFolder() + "\\" + std::string(name));
}

}  // namespace tovex::platform
