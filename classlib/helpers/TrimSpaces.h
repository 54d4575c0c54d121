// Blanks and control characters cut from the ends of a text the user typed (a page-size name,
// a key read from the panel), classified by the system default locale's character types.
#pragma once

#include <windows.h>

// Cuts the blanks and control characters at the end of `text`, in place. 0 always; a null text
// or one whose classes cannot be allocated stays unchanged.
int TrimRightSpaces(LPSTR text);
// Cuts those at the start and moves the rest of the text to the front. 0 always.
int TrimLeftSpaces(LPSTR text);
