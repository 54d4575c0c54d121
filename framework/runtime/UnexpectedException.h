// What an entry point, a message handler or a thread body answers for an exception that is not
// an ISIS code: the driver log gets the exception's type and message, and the answer is an ISIS
// code, so that nothing but a result ever leaves an entry point or a thread.
#pragma once

#include "IsisErrorCodes.h"

// The framework's size error: a size computed from tags, files or the device (a line, a page,
// a buffer) that does not fit the arithmetic that must hold it. It is the parameter error: the
// settings ask for something this driver cannot represent.
inline constexpr LONG SDKSizeError = PIX_ERR_PARAM;

// Only inside a catch block. Logs "<where>: exception <type>: <message>" to the driver log and
// answers the exception in flight: an ISIS code as it is, std::bad_alloc as PIX_ERR_NOMEM, a
// size overflow of the checked arithmetic as SDKSizeError, anything else as PIX_ERR_SOFTWARE.
// An ISIS code is not logged here (its thrower logged it).
LONG SDKAnswerCurrentException(const char* where) noexcept;
