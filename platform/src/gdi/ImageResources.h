// Icons from a module's resources, for LoadImageA and LoadIconA.
#pragma once

#include "windef.h"

namespace tovex::platform::gdi {

// The icon of the group `name` (RT_GROUP_ICON) whose size is nearest to cx x cy (32 x 32 for
// 0), stretched to that size when cx and cy are given; LR_SHARED gives the same icon for the
// same request each time, never destroyed. Null with the last error set: the resource lookup's
// errors, ERROR_INVALID_DATA for a group or icon whose sizes do not fit its bytes,
// ERROR_NOT_SUPPORTED for an image in a format not read here (PNG, compressed).
HANDLE LoadIconResource(HINSTANCE module, LPCSTR name, int cx, int cy, UINT flags);

}  // namespace tovex::platform::gdi
