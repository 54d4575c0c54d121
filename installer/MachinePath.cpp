// Mapping the install step's Windows paths to host paths inside the root.
#include "MachinePath.h"

#include "InstallError.h"
#include "tovex/paths.h"
#include "tovex/root.h"
#include "windows.h"

namespace tovex::installer {

// Root and target are both resolved by weakly_canonical, so a root that is itself reached through
// a link still matches its own contents.
bool IsInsideRoot(const std::filesystem::path& hostPath) {
    std::error_code error;
    const std::filesystem::path root =
        std::filesystem::weakly_canonical(tovex::platform::RootFolder(), error);
    if (error) {
        return false;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(hostPath, error);
    if (error) {
        return false;
    }
    // With root /m, the path /m/c/x gives "c/x" and is accepted; /z gives "../z" and /m itself
    // gives ".", both refused. An empty result means the two have no relative form.
    const std::filesystem::path relative = resolved.lexically_relative(root);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

std::filesystem::path HostPathInsideRoot(const std::string& windowsPath) {
    const std::optional<std::filesystem::path> host = tovex::platform::HostPath(windowsPath);
    if (!host) {
        throw InstallError("cannot use the path " + windowsPath + " (Windows error " +
                           std::to_string(GetLastError()) + ")");
    }
    if (!IsInsideRoot(*host)) {
        throw InstallError("refused " + windowsPath + ": it leads outside the machine's root " +
                           tovex::platform::RootFolder().string());
    }
    // The mapped path is returned as it was, not in the resolved form that was checked.
    return *host;
}

}  // namespace tovex::installer
