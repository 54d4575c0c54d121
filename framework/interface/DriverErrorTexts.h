// The driver's error texts: the English text of each ISIS error code that the driver names,
// kept as the driver library's string table (string number = the code without its sign).
// The ISIS run-time module serves its own error texts from the same table. The driver class
// adds its own strings to the table: the names of the models it serves (string 150 for the
// first model, 151 for the next, ...; 131 names the first model when 150 is missing).
#pragma once

#include <windows.h>

// The text of an ISIS error code (for example -4500), or null when the driver has none.
const char* FindDriverErrorText(LONG isisCode);

// One string of the driver class's own table.
struct SDKDriverString {
    UINT number;
    const char* text;
};

// Makes `strings` (ended by an entry with number 0; static data) the driver class's own strings;
// null takes them away. One driver class serves a library, so the table is the library's.
void SDKSetDriverStrings(const SDKDriverString* strings);

// LoadString-style access by string number: copies the text, cut to the buffer (terminator
// included), and returns the number of characters copied; 0 when there is no such string.
int LoadDriverString(UINT stringNumber, char* buffer, int bufferSize);
