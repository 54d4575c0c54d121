// What CreateXxxA and OpenXxxA do with the name of an event, mutex, semaphore or file
// mapping: find the object every process of the user shares under it, or make it.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/KernelObject.h"
#include "kernel/ObjectState.h"
#include "kernel/SharedSegment.h"
#include "windef.h"

namespace tovex::platform {

// For CreateXxxA: no name (null or empty) gives no segment and no error.
SharedSegment::Opening CreateNamedObject(LPCSTR name, SharedKind kind, const ObjectState& initial,
                                         std::uint64_t dataBytes = 0);

// For OpenXxxA: a name is required, and the object must exist.
SharedSegment::Opening OpenNamedObject(LPCSTR name, SharedKind kind);

// Hands out a handle to a new object: sets the last error to ERROR_ALREADY_EXISTS when the
// name was taken, else to ERROR_SUCCESS (callers of CreateXxxA rely on a cleared value).
HANDLE HandOut(std::shared_ptr<KernelObject> object, bool existed);

}  // namespace tovex::platform
