// Where a profile's file is: a bare file name (no folder, no drive) means the file in the
// Windows folder, as on Windows; anything else is a Windows path of the machine.
#pragma once

#include <filesystem>
#include <optional>

#include "windef.h"

namespace tovex::platform {

// The host file for `fileName` (null means "win.ini"), or nothing with the thread's last
// error set (an invalid name, a path that leaves the machine's drives).
std::optional<std::filesystem::path> ProfileHostPath(LPCSTR fileName);

}  // namespace tovex::platform
