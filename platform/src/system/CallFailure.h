// How a Windows function fails: it sets the calling thread's last error and returns the value
// that means failure, which for most functions is zero (FALSE, a null handle or pointer, 0).
#pragma once

#include "errhandlingapi.h"
#include "windef.h"

namespace tovex::platform {

template <class Result = BOOL>
Result FailWith(DWORD error, Result failure = Result{}) {
    SetLastError(error);
    return failure;
}

}  // namespace tovex::platform
