// Windows error numbers and the NTSTATUS values of finished requests.
#include "files/IoStatus.h"

#include <array>

#include "winerror.h"

namespace tovex::platform {
namespace {

// Translates both ways between Windows error numbers and NTSTATUS values through one table,
// searched from the top by either column. An error without a row is packed into the low 16 bits of
// a wrapping status, and the way back unpacks it, so both directions depend on the same table and
// the same wrapper.
struct StatusPair {
    DWORD error;
    DWORD status;
};

// No error and no status may appear in two rows: the first match wins, so a repeated value would
// come back as a different number.
constexpr std::array<StatusPair, 13> kStatuses = {{
    {ERROR_SUCCESS, 0x00000000u},               // STATUS_SUCCESS
    {ERROR_MORE_DATA, 0x80000005u},             // STATUS_BUFFER_OVERFLOW
    {ERROR_GEN_FAILURE, 0xC0000001u},           // STATUS_UNSUCCESSFUL
    {ERROR_INVALID_PARAMETER, 0xC000000Du},     // STATUS_INVALID_PARAMETER
    {ERROR_INVALID_FUNCTION, 0xC0000010u},      // STATUS_INVALID_DEVICE_REQUEST
    {ERROR_HANDLE_EOF, 0xC0000011u},            // STATUS_END_OF_FILE
    {ERROR_NOT_ENOUGH_MEMORY, 0xC0000017u},     // STATUS_NO_MEMORY
    {ERROR_INSUFFICIENT_BUFFER, 0xC0000023u},   // STATUS_BUFFER_TOO_SMALL
    {ERROR_CRC, 0xC000003Fu},                   // STATUS_CRC_ERROR
    {ERROR_DEVICE_NOT_CONNECTED, 0xC000009Du},  // STATUS_DEVICE_NOT_CONNECTED
    {ERROR_SEM_TIMEOUT, 0xC00000B5u},           // STATUS_IO_TIMEOUT
    {ERROR_OPERATION_ABORTED, 0xC0000120u},     // STATUS_CANCELLED
    {ERROR_IO_DEVICE, 0xC0000185u},             // STATUS_IO_DEVICE_ERROR
}};

constexpr DWORD kWrappedWindowsError = 0xC0070000u;  // severity error, facility 7

}  // namespace

ULONG_PTR IoStatus::FromError(DWORD error) {
    for (const StatusPair& pair : kStatuses) {
        if (pair.error == error)
            return pair.status;
    }
    // ERROR_FILE_NOT_FOUND (2) has no row and becomes 0xC0070002.
    return kWrappedWindowsError | (error & 0xFFFFu);
}

DWORD IoStatus::ToError(ULONG_PTR status) {
    const auto value = static_cast<DWORD>(status);
    for (const StatusPair& pair : kStatuses) {
        if (pair.status == value)
            return pair.error;
    }
    if ((value & 0xFFFF0000u) == kWrappedWindowsError)
        return value & 0xFFFFu;
    // Reached by a status neither listed nor wrapped, such as STATUS_PENDING (0x103).
    return ERROR_GEN_FAILURE;
}

}  // namespace tovex::platform
