// The page sizes kept for the current user: one key per page size under
// "Software\Varkon Electronics Inc.\<key name>\PageSize", named by the size's choice text, with
// the values Width, Length (packed dimensions), Units, Custom, Index, Rotation and VsPageSize
// (the rotated or unrotated partner's name), written in that order. Everything read from the
// store is outside input: an entry whose values are missing, of another type or size, or out of
// their limits is left out alone, and the names stay within the registry's 255 characters.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tags/values/SDKRatC.h"

namespace PageSizes {

// The longest name the store keeps and the most entries it lists.
constexpr size_t MaxNameLength = 255;
constexpr size_t MaxEntries = 1000;

// A dimension in inches packed into one word: numerator in the low 16 bits, denominator in the
// high 16 bits; while either part is above 65535 both are halved.
LONG PackRationalPair(LONG numerator, LONG denominator);
LONG PackRational(const SDKRatC& value);
SDKRatC UnpackRational(LONG packed);

// One stored page size.
struct StoredPageSize {
    std::string name;
    LONG width = 0;
    LONG length = 0;
    DWORD units = 0;
    BYTE custom = 0;
    BYTE rotation = 0;
    LONG index = -1;
    bool hasIndex = false;
    bool hasPartner = false;
    std::string partner;
};

// A name a page size may have: 1 to 255 characters and no backslash (a key name, never a path).
bool IsValidName(const char* name);

// The entry `name` under the open key `parent`; false when the key does not open or a value is
// damaged (a Width or Length of 0 or missing gives true with the dimension 0).
bool ReadEntry(HKEY parent, const std::string& name, StoredPageSize& entry);

// The stored sizes: entries whose Width or Length is 0 or missing and damaged entries are left
// out; sorted (built-in sizes first, then by Index) only when every entry read had an Index,
// else in the registry's order.
std::vector<StoredPageSize> ReadPageSizeList(const std::string& keyPath);

// Writes the entry's values in their order (VsPageSize only with a partner); the registry's
// error code, 0 on success.
LONG WriteEntry(const std::string& keyPath, const StoredPageSize& entry);

// The number of stored entries (the next free Index); 0 when the key does not open.
LONG CountEntries(const std::string& keyPath);

// The key with everything below it; the registry's error code, 0 on success.
LONG DeleteKeyTree(const std::string& keyPath);

}  // namespace PageSizes
