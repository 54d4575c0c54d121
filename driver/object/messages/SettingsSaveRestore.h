// Settings save and restore through the application's own reader and writer: the hooks the
// driver hands the framework's walk over its tags, the grammar of the walk's keys, and the
// per-program settings file of a TWAIN bridge.
#pragma once

#include <windows.h>

#include <cstddef>

class SDK_DRIVERC;

// The base name of a settings key fits into this many characters with its terminator; a longer
// one is cut.
inline constexpr size_t ProfileKeyNameSize = 256;

// The base name of `key` into `baseName` (cut to `size` - 1 characters): the text before the
// first "(", else before the first ".", else the whole key. `window` receives the number after
// the first "(" (0 without one) and `lengthKey` whether the text from the first "." is
// ".Length" (without case). Answers `baseName`; a null key is the empty name.
const char* ParseProfileKey(const char* key, char* baseName, size_t size, LONG* window,
                            bool* lengthKey);

// The TWAIN setting file of the calling program when setscan.ini asks for it (TwainSettingFile
// in the driver's section): the program's file name with ".ini" for its extension, in
// "Varkon Electronics\Twain" under the user's local application data, whose folders are
// created on the way. False, `path` untouched, when the switch is off, the program's path or
// the folder cannot be found, or the path does not fit into `size`.
bool GetTwainSettingFile(SDK_DRIVERC& driver, char* path, DWORD size);

// The reader and the writer the driver hands the framework's walk: they reach the driver whose
// restore or save runs on the calling thread (0 and FALSE outside one).
DWORD WINAPI RestoreReaderHook(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                               DWORD size, LPCSTR file);
BOOL WINAPI SaveWriterHook(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
