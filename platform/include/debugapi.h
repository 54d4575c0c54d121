// Messages for a debugger.
#pragma once

#include "windef.h"

// No debugger watches a program here, so the text goes to the standard error stream instead,
// every line starting with "[debugger] " so that it can be told apart from what the program
// itself writes there. As in a debugger's view, a text that does not end its line is
// continued by the next one, and its own line breaks are kept. The text is ANSI
// (Windows-1252) and reaches the stream as UTF-8. Null or empty text writes nothing.
WINBASEAPI void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
