// The status an OVERLAPPED carries in its Internal field, as Windows keeps it: an NTSTATUS
// (STATUS_PENDING while the request runs). Windows error numbers without a status of their
// own travel as the status that wraps a Windows error (facility 7), so every error number
// comes back unchanged from GetOverlappedResult.
#pragma once

#include "windef.h"

namespace tovex::platform {

class IoStatus {
public:
    static ULONG_PTR FromError(DWORD error);
    static DWORD ToError(ULONG_PTR status);
};

}  // namespace tovex::platform
