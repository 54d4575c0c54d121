// Services the class library needs that the Windows stand-in does not offer (yet), each kept
// behind a name of our own so that it can move to the stand-in's real function without
// touching the callers.
#pragma once

#include "windows.h"

// OutputDebugStringA: the text for a debugger. With no debugger it goes to the standard error
// stream.
void WriteDebuggerOutput(LPCSTR text);
// IsDBCSLeadByte for the ANSI code page. The stand-in's ANSI code page is Windows-1252, which
// has no double-byte characters.
bool IsAnsiLeadByte(BYTE byte);
// LockFile / UnlockFile of a byte range.
BOOL LockFileRange(HANDLE file, DWORD offset, DWORD count);
BOOL UnlockFileRange(HANDLE file, DWORD offset, DWORD count);
