// The names of the maker's own ISIS tag numbers (its block from 0x0700 and its driver-internal
// numbers from 0x0833), as the driver's logs and the panel transfer show them. Searched from
// the first pair to the last; the numbers are not in ascending order.
#pragma once

#include <windows.h>

#include <cstddef>

struct MakerTagName {
    DWORD number;
    const char* name;
};

extern const MakerTagName MakerTagNames[];
extern const size_t MakerTagNameCount;

// The name of `number`, or null when the table has none.
const char* FindMakerTagName(DWORD number);
