// Error texts of the run-time module: the driver framework's texts, and the run-time's own for
// the ISIS codes the framework has no text for. The run-time has no extended texts.
#pragma once

#include <windows.h>

namespace RuntimeErrorTexts {

// Writes the text of `code` (plain or packed) into the buffer, cut to `size` characters with
// the terminator; returns its length, or a negative value when there is no text.
LONG Write(LONG code, char* buffer, LONG size);

}  // namespace RuntimeErrorTexts
