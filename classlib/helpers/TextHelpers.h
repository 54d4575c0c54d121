// Text helpers of the class library: character search that steps over double-byte characters
// of the current code page, null-safe string length and copies, and the root of a path.
#pragma once

#include <cstddef>

#include "windef.h"

// The first / last occurrence of `character`, stepping by whole characters; null when absent
// or when the text is null.
LPCSTR FindChar(LPCSTR text, char character);
LPCSTR FindLastChar(LPCSTR text, char character);
// The length, 0 for null.
size_t SafeStrLen(LPCSTR text);
// lstrcpyA / lstrcatA; nothing for a null argument. Returns the destination.
LPSTR SafeStrCopy(LPSTR destination, LPCSTR text);
LPSTR SafeStrCat(LPSTR destination, LPCSTR text);
// The root of a path: "\\server\share\" for a network path, "X:\" for a drive path. False for
// anything else, or when the root does not fit into `size` bytes.
bool GetRootPath(LPCSTR path, LPSTR destination, size_t size);
