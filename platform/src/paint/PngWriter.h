// Writes 32-bit pixels (0x00RRGGBB, rows top first) as a PNG file of 8-bit RGB through libpng,
// to a temporary name that is renamed at the end, so that a failed write leaves no file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "windef.h"

namespace tovex::platform::user {

// ERROR_SUCCESS, or the Windows error of what failed (the temporary file is then gone).
DWORD WritePng(const std::filesystem::path& path, LONG width, LONG height,
               const std::vector<std::uint32_t>& pixels);

}  // namespace tovex::platform::user
