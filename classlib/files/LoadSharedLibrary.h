// The loader of the maker's libraries. The maker installs the libraries that all its drivers
// share (the panel library, the application-information library, the image libraries) into one
// shared folder; the loader finds them through the maker's registry keys and its folders below
// Program Files and Common Files.
//
// A library is only ever loaded from a path: from a path the caller gives, or from one of the
// maker's folders. A bare name is never handed to the system's own search, so a library of the
// same name planted in the program's folder or on the search path is never picked up.
#pragma once

#include "windows.h"

// A log line receiver: gets one text, returns 0.
using SharedLibraryLogCallback = int(WINAPI*)(LPCSTR text);

// Loads a maker library (the driver code's form). A name with a folder separator is loaded as
// that path and nothing else is tried. Otherwise, in this order, until one loads:
//   1. the path in the Shared Files key's value named like the library,
//   2. "<shared folder>\<name>" with the Shared Files key's default value,
//   3. "<Program Files>\Varkon Electronics\Shared Files\<name>", with the shell's Program
//      Files folder (only when shell32.dll is already loaded),
//   4. the same with the ProgramFilesDir value of the system's CurrentVersion key,
//   5. "<Common Files>\Varkon Electronics\<name>", with the shell's Common Files folder (only
//      when shell32.dll is already loaded),
//   6. the same with the CommonFilesDir value.
// Empty registry texts are skipped. `file` and `flags` are passed to LoadLibraryExA. Null when
// nothing loaded; the thread's last error is then that of the last attempt
// (ERROR_MOD_NOT_FOUND when no place to look was found). With a log call-back installed, each
// failed attempt logs "Failed to load "<path>". Error <n>" and keeps the last error unchanged.
HMODULE LoadSharedLibrary(LPCSTR libraryName, HANDLE file, DWORD flags);

// Installs the log call-back of LoadSharedLibrary (null: no logging); returns the previous
// one. Any thread may swap it while others load.
SharedLibraryLogCallback SetSharedLibraryLogCallback(SharedLibraryLogCallback callback);

// The class library's form: steps 1, 2, 4 and 6 of LoadSharedLibrary, never the shell's
// folders, never a log line; an empty registry text is tried (and fails) like any other.
HMODULE LoadSharedLibraryReg(LPCSTR libraryName, HANDLE file, DWORD flags);
