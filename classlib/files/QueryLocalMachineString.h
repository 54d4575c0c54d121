// Reads one text value from the local machine's registry, as the maker's folder lookups need
// it: the key must already exist, the value must be a text, and what is read always ends in a
// zero inside the caller's buffer.
#pragma once

#include "windows.h"

// Whether an empty text (fewer than 2 bytes) counts as found.
enum class EmptyText { Refused, Accepted };

// Reads `valueName` (null: the key's default value) of `keyPath` under HKEY_LOCAL_MACHINE into
// `buffer`, whose byte size is *size; on success *size is the number of bytes read. Results:
// 0; ERROR_PATH_NOT_FOUND (3) when the key does not exist; the registry's error for a missing
// (2) or too long (234) value; -1 for a value that is not REG_SZ, or an empty text that
// `empty` refuses. The buffer holds an empty text after any failure.
LONG QueryLocalMachineString(LPSTR buffer, LPCSTR keyPath, LPCSTR valueName, DWORD* size,
                             EmptyText empty = EmptyText::Refused);
