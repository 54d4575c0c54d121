// Names to shared objects.
#include "kernel/NamedObjects.h"

#include <optional>

#include "kernel/KernelObject.h"
#include "errhandlingapi.h"
#include "winerror.h"

namespace tovex::platform {

// Finds or makes the shared segment behind a name, and gives finished objects their handles.
// Creating and opening both parse the name first, then differ in what a missing name means and in
// whether the segment may be made.
SharedSegment::Opening CreateNamedObject(LPCSTR name, SharedKind kind, const ObjectState& initial,
                                         std::uint64_t dataBytes) {
    std::optional<ObjectName> parsed;
    if (DWORD error = ObjectName::Parse(name, parsed); error != ERROR_SUCCESS)
        return {nullptr, error, false};
    if (!parsed)
        return {};
    // `initial` and `dataBytes` only shape a new segment; an existing one keeps its own state and
    // size.
    return SharedSegment::Open(*parsed, kind, true, initial, dataBytes);
}

SharedSegment::Opening OpenNamedObject(LPCSTR name, SharedKind kind) {
    std::optional<ObjectName> parsed;
    if (DWORD error = ObjectName::Parse(name, parsed); error != ERROR_SUCCESS)
        return {nullptr, error, false};
    if (!parsed)
        return {nullptr, ERROR_INVALID_PARAMETER, false};
    return SharedSegment::Open(*parsed, kind, false, ObjectState{}, 0);
}

HANDLE HandOut(std::shared_ptr<KernelObject> object, bool existed) {
    HANDLE handle = InsertHandle(std::move(object));
    // Set after the insertion, so that nothing done there can overwrite it.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace tovex::platform
