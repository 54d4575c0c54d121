// Finding a resource of a module by type and by name or number, in the resource table the
// module exports (tovex/resources.h).
#pragma once

#include <optional>
#include <span>

#include "windef.h"

namespace tovex::platform {

// The bytes of the resource, or nothing with the last error set as Windows sets it:
// ERROR_RESOURCE_DATA_NOT_FOUND for a module without resources (or no module),
// ERROR_RESOURCE_TYPE_NOT_FOUND when it has none of that type, ERROR_RESOURCE_NAME_NOT_FOUND
// when none of that type has that name. NULL names the running program.
std::optional<std::span<const BYTE>> FindModuleResource(HMODULE module, LPCSTR type, LPCSTR name);

// The bytes from `pointer` to the end of a resource that LockResource handed out and that
// holds it, so that a caller's pointer into a resource is read within its bounds; nothing
// for memory that is no resource's.
std::optional<std::span<const BYTE>> LockedResourceFrom(const void* pointer);

// Forgets the resources LockResource handed out from `module`, whose last reference is freed:
// its bytes go with it, and another module may come to lie there.
void ForgetLockedResources(HMODULE module);

}  // namespace tovex::platform
