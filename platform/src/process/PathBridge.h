// How modules and processes turn the Windows paths they are given into host paths, and a
// module's host path back into the Windows path that GetModuleFileNameA reports.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovex::platform {

// The host path of a Windows path ("C:\Windows\System32", a relative path, "Z:\opt\x");
// nullopt when it names nothing on this machine.
std::optional<std::filesystem::path> MapToHostPath(std::string_view windowsPath);

// The Windows path of a host file: on one of the machine's drives it is that drive's path
// ("C:\Windows\..."); anywhere else on the host it is under the "Z:" drive, which stands for
// the host's "/" ("/opt/x/Fixture.dll" is "Z:\opt\x\Fixture.dll").
std::string MapToWindowsPath(const std::filesystem::path& hostPath);

}  // namespace tovex::platform
