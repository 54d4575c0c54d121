// The path of a help file in the maker's help folder, chosen by language.
#pragma once

#include "windows.h"

// Writes the help file of `helpName` (an extension, if any, is dropped) for `language` into
// `output` (cut to `size` characters, terminator included): the first existing one of
// "<Program Files>\Varkon Electronics\Help\<llll>\<name>.HLP" for the language, its primary
// language and English (9), with <llll> four lower-case hexadecimal digits and Program Files
// from the system's ProgramFilesDir value; else the bare "<name>.HLP". Returns 1 when a path
// was written, 0 when the name or the output buffer is missing.
int GetHelpFilePath(LPCSTR helpName, WORD language, LPSTR output, DWORD size);
