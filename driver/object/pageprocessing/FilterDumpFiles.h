// The page filter's debug dump files: while a DWORD counter of the driver's General key is N, not
// 0, a dump goes to the user's temporary folder as "<counter>NNN.<extension>", and the counter
// then counts on to N + 1.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

class CRegistryKey;

struct FilterDumpFile {
    std::string path;
    DWORD number = 0;
};

// The file the counter names now; nothing while it is 0, or when the temporary folder cannot be
// found or the name does not fit a path.
std::optional<FilterDumpFile> NextFilterDumpFile(CRegistryKey& key, LPCSTR counterName,
                                                 LPCSTR extension);

// The dump is written (or tried): the counter counts on.
void CountFilterDump(CRegistryKey& key, LPCSTR counterName, const FilterDumpFile& file);
