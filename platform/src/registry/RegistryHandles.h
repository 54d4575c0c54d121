// The table behind HKEY values: the predefined root keys and every key handle that
// RegOpenKeyExA or RegCreateKeyExA handed out. An opened key is known by its hive, its path
// and its serial number, so a handle to a key that was deleted (even one made again under
// the same name) is recognised as such.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "registry/RegistryHive.h"
#include "winreg.h"

namespace tovex::platform {

struct OpenRegistryKey {
    RegistryHive* hive = nullptr;
    std::vector<std::string> path;  // key names below the hive's root
    std::uint64_t serial = 0;       // 0: the hive's root
    REGSAM access = 0;
};

// What a handle stands for, or nothing for a closed or unknown handle.
std::optional<OpenRegistryKey> ResolveKey(HKEY key);
// A new handle; handle values are never handed out twice.
HKEY InsertKey(OpenRegistryKey key);
// Closes a handle. Predefined keys cannot be closed and stay valid. False for an unknown
// handle.
bool RemoveKey(HKEY key);
bool IsPredefinedKey(HKEY key);

}  // namespace tovex::platform
