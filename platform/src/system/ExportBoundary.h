// The export boundary of the Win32 functions: nothing but the function's own answer leaves an
// exported function. Its body is a function-try-block whose handler is one of the two macros
// below; an exception that leaves the body (no memory for a string, a table or a handle record)
// becomes the failure Windows documents for that function:
//
//     BOOL WINAPI WritePrivateProfileStringA(...) try {
//         ... the body, unchanged ...
//     }
//     TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)
//
// TOVEX_FAILS_AT_BOUNDARY(failure, error): the function sets the last error and returns the
// failure value (FALSE, a null or invalid handle, 0); the parameters are in scope, so the failure
// may be one of them (GetPrivateProfileIntA answers its default).
// TOVEX_RETURNS_AT_BOUNDARY(error): the function returns its error number and leaves the last
// error alone (the registry functions).
// TOVEX_HRESULT_AT_BOUNDARY(): the function answers an HRESULT (the shell, COM and still-image
// functions).
// std::bad_alloc and std::length_error (a size no allocation can hold) answer `error`; any other
// exception answers ERROR_INTERNAL_ERROR with the same failure value.
#pragma once

#include <new>
#include <stdexcept>

#include "errhandlingapi.h"
#include "windef.h"
#include "winerror.h"

namespace tovex::platform {

// Only inside a catch block: `memoryError` for a memory shortage, else ERROR_INTERNAL_ERROR.
inline DWORD BoundaryError(DWORD memoryError) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return memoryError;
    } catch (const std::length_error&) {
        return memoryError;
    } catch (...) {
        return ERROR_INTERNAL_ERROR;
    }
}

template <class Result>
Result FailAtBoundary(Result failure, DWORD memoryError) noexcept {
    SetLastError(BoundaryError(memoryError));
    return failure;
}

// A COM-style function answers an HRESULT: E_OUTOFMEMORY for a memory shortage, E_UNEXPECTED
// for anything else.
inline HRESULT BoundaryResult() noexcept {
    return BoundaryError(ERROR_NOT_ENOUGH_MEMORY) == ERROR_NOT_ENOUGH_MEMORY ? E_OUTOFMEMORY
                                                                             : E_UNEXPECTED;
}

}  // namespace tovex::platform

#define TOVEX_FAILS_AT_BOUNDARY(failure, error)                       \
    catch (...) {                                                     \
        return ::tovex::platform::FailAtBoundary((failure), (error)); \
    }

#define TOVEX_HRESULT_AT_BOUNDARY()                 \
    catch (...) {                                   \
        return ::tovex::platform::BoundaryResult(); \
    }

#define TOVEX_RETURNS_AT_BOUNDARY(error)                \
    catch (...) {                                       \
        return ::tovex::platform::BoundaryError(error); \
    }
