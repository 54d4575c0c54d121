// The data a library of ours exports for the loader: its ordinal table and its resource table.
#pragma once

#include "windef.h"

namespace tovex::platform {

// The address of the export `name` when the module itself defines it; null for a module that
// is not loaded, was opened as data, or does not define it. NULL names the running program.
const void* ModuleOwnExport(HMODULE module, const char* name);

}  // namespace tovex::platform
