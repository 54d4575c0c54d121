// The driver library's one entry point. Every ISIS driver message arrives here: the open
// message (0x510) opens a driver instance and gives the application its handle, the close
// message (0x530) closes it, every other message goes to the instance's message handler.
#pragma once

#include "IsisDefinitions.h"
#include "tovex/export.h"

// The 64-bit form: the handle and both parameters are pointer-sized; the result is a 32-bit
// ISIS result (>= 0 success, else a plain or packed error code).
extern "C" TOVEX_EXPORT LONG ZirAdar(PIXHANDLE handle, DWORD message, LONG_PTR parameter1,
                                     LONG_PTR parameter2) noexcept;
