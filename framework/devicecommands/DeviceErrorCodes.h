// The ISIS codes of the device command layer: what a transport's outcome turns into.
#pragma once

#include <windows.h>

constexpr LONG PIX_ERR_SCANNER_TIMEOUT = -4410;       // a command hung and was given up
constexpr LONG PIX_ERR_COMMAND_PENDING = -4556;       // never completed
constexpr LONG PIX_ERR_COMMAND_ABORTED = -4557;       // aborted
constexpr LONG PIX_ERR_INVALID_COMMAND = -4558;       // refused as invalid
constexpr LONG PIX_ERR_INVALID_HOST_ADAPTER = -4559;  // no such host adapter
constexpr LONG PIX_ERR_NO_DEVICE = -4560;             // no device at the address
constexpr LONG PIX_ERR_CHECK_SENSE = -4561;           // failed: the sense data tells why
constexpr LONG PIX_ERR_RESERVATION_CONFLICT = -4579;
constexpr LONG PIX_ERR_LOCK_FAILED = -4630;
