// Test hook of the module loader: a machine on which one of the system libraries is missing.
#pragma once

#include "tovex/export.h"

namespace tovex::platform {

// While `missing` is set, the system library `name` ("shfolder.dll", compared without regard
// to case) no longer stands for the stand-in: a load looks for a file of that name as it does
// for any other library, as on a machine where the library is not installed.
TOVEX_EXPORT void SetSystemLibraryMissing(const char* name, bool missing);

}  // namespace tovex::platform
