// The ISIS codes of the device command layer: what a transport's outcome turns into.
#pragma once

#include <windows.h>

#include "devicecommands/AspiInterface.h"

constexpr LONG PIX_ERR_SCANNER_TIMEOUT = -4410;       // a command hung and was given up
constexpr LONG PIX_ERR_COMMAND_PENDING = -4556;       // never completed
constexpr LONG PIX_ERR_COMMAND_ABORTED = -4557;       // aborted
constexpr LONG PIX_ERR_INVALID_COMMAND = -4558;       // refused as invalid
constexpr LONG PIX_ERR_INVALID_HOST_ADAPTER = -4559;  // no such host adapter
constexpr LONG PIX_ERR_NO_DEVICE = -4560;             // no device at the address
constexpr LONG PIX_ERR_CHECK_SENSE = -4561;           // failed: the sense data tells why
constexpr LONG PIX_ERR_RESERVATION_CONFLICT = -4579;
constexpr LONG PIX_ERR_LOCK_FAILED = -4630;

// The ISIS code of a finished request's status byte (an ASPI request's, or the still-image
// passthrough's, which reports in the same values): 0 for a completed request, else the code
// the transport throws.
constexpr LONG IsisErrorOfRequestStatus(DWORD status) {
    switch (status) {
        case SS_COMP:
            return 0;
        case SS_PENDING:
            return PIX_ERR_COMMAND_PENDING;
        case SS_ABORTED:
            return PIX_ERR_COMMAND_ABORTED;
        case SS_INVALID_CMD:
            return PIX_ERR_INVALID_COMMAND;
        case SS_INVALID_HA:
            return PIX_ERR_INVALID_HOST_ADAPTER;
        case SS_NO_DEVICE:
            return PIX_ERR_NO_DEVICE;
        default:
            return PIX_ERR_CHECK_SENSE;
    }
}
