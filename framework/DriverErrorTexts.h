// The driver's error texts: the English text of each ISIS error code that the driver names,
// kept as the driver library's string table (string number = the code without its sign).
// The ISIS run-time module serves its own error texts from the same table.
#pragma once

#include <windows.h>

// The text of an ISIS error code (for example -4500), or null when the driver has none.
const char* FindDriverErrorText(LONG isisCode);

// LoadString-style access by string number: copies the text, cut to the buffer (terminator
// included), and returns the number of characters copied; 0 when there is no such string.
int LoadDriverString(UINT stringNumber, char* buffer, int bufferSize);
