// The driver-log lines of the page filter steps: "<source>(<line>) : <text>" before a step
// throws its ISIS code or deletes an image it owns.
#pragma once

#include <windows.h>

namespace tovex::imaging {

// "<source>(<line>) : <text>".
void LogStepLine(const char* source, int line, const char* text);
// "<source>(<line>) : delete <name> 0x%08x" with the image's address.
void LogStepDelete(const char* source, int line, const char* name, const void* image);
// "<source>(<line>) : PIX_ERR_SOFTWARE" (or PIX_ERR_NOMEM, by the code), then throws the code.
[[noreturn]] void ThrowStepError(const char* source, int line, LONG code);

}  // namespace tovex::imaging
