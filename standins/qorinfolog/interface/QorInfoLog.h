// The entries of the maker's logging library, qorinfolog.dll, as its callers bind them by name.
// An information handle stands for one module that logs; each line it writes carries the
// module's name, the writing thread's name and a level (1 information, 2 warning, 3 error, 4
// and 5 detail). Asking QorInfoWriteLogA with no text and bit 30 set on the level answers
// whether that level is enabled.
#pragma once

#include "windows.h"

using HQORINFO = void*;

// Bit 30 of a level: the call asks whether the level is enabled and writes nothing.
inline constexpr DWORD kQorInfoLevelQuery = 0x40000000u;

namespace qorinfolog {

inline constexpr const char* kLibraryName = "qorinfolog.dll";

// The nine entries, in the order the wrapper resolves them.
using CreateInfoHandleProc = HQORINFO(WINAPI*)(HMODULE module);
using ReleaseInfoHandleProc = BOOL(WINAPI*)(HQORINFO info);
using RemoveThreadNameProc = BOOL(WINAPI*)(HQORINFO info, DWORD threadId);
using ShowDialogProc = int(WINAPI*)(HWND owner, HQORINFO info);
using WriteLogProc = BOOL(WINAPI*)(HQORINFO info, LPCSTR text, DWORD level);
using GetLogPathProc = DWORD(WINAPI*)(HQORINFO info, LPSTR buffer, DWORD size);
// threadId 0: the calling thread.
using SetThreadNameProc = BOOL(WINAPI*)(HQORINFO info, LPCSTR name, DWORD threadId);
using GetThreadNameProc = DWORD(WINAPI*)(HQORINFO info, DWORD threadId, LPSTR buffer, DWORD size);
using RegisterModuleProc = BOOL(WINAPI*)(HQORINFO info, LPCSTR moduleName);

}  // namespace qorinfolog
