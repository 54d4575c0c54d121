// How the driver tells of failures: the text of an ISIS error code (with the run-time module's
// extended text when there is one), the error box, and the out-of-memory handler.
#pragma once

#include <cstddef>

#include <windows.h>

class SDKDriverBaseC;

// Composes "%s [%s] (%d)" (main text, extended text, code) or "%s (%d)" into the buffer, cut to
// its size. A non-zero low byte of flags leaves the extended text out. Returns the ISIS code as
// a sign-extended 16-bit number, or 0 for a code >= 0 (nothing written). The driver may be null.
LONG SDKGetErrorText(SDKDriverBaseC* driver, LONG code, char* buffer, DWORD size, DWORD flags);

// Shows the error text in an information box owned by the driver's open dialog; returns the
// result of SDKGetErrorText. A code >= 0 shows nothing and returns 0.
LONG SDKShowError(SDKDriverBaseC* driver, LONG code);

// Tells the user and the log that an allocation of `size` bytes failed; returns 0 so that the
// allocation fails and its caller reports PIX_ERR_NOMEM.
int SDKOutOfMemoryHandler(size_t size);

// Makes the handler the one the allocator calls when memory runs out.
void SDKInstallOutOfMemoryHandler();
