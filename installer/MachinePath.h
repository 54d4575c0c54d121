// Where a Windows path of the machine lies on the host, for the install step: always inside the
// machine's root folder. A path that leads anywhere else, by its drive (Z: is the host's "/"),
// by ".." or through a symbolic link inside the root, is refused, so that the install step can
// never write or remove anything outside the root.
#pragma once

#include <filesystem>
#include <string>

namespace tovex::installer {

// The host path of `windowsPath`; InstallError when it cannot be mapped or is not inside the
// root. The path itself may not exist yet.
std::filesystem::path HostPathInsideRoot(const std::string& windowsPath);

// Whether a host path, with every symbolic link of its existing part followed, lies strictly
// inside the machine's root folder.
bool IsInsideRoot(const std::filesystem::path& hostPath);

}  // namespace tovex::installer
