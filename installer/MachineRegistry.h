// The registry calls of the install step, through the machine's own registry functions: reading
// a value as it is stored, making keys one level at a time (so that the install step knows which
// keys it made), writing values, and removing values and keys that nothing else uses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "windows.h"

namespace tovex::installer {

// A value as stored: its type and its bytes.
struct RegistryData {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;

    friend bool operator==(const RegistryData&, const RegistryData&) = default;
};

// A text value with its terminating zero.
RegistryData TextData(const std::string& text);

// "HKEY_LOCAL_MACHINE" or "HKEY_CURRENT_USER", and back; nothing for other texts.
std::string RootKeyName(HKEY root);
std::optional<HKEY> RootKeyOfName(const std::string& name);

// The value, or nothing when the key or the value does not exist; InstallError for any other
// failure.
std::optional<RegistryData> ReadRegistryValue(HKEY root, const std::string& key,
                                              const std::string& valueName);

// The key and those of its parents that do not exist yet, outermost first.
std::vector<std::string> MissingKeys(HKEY root, const std::string& key);
// Makes a key whose parent exists; InstallError on failure.
void CreateRegistryKey(HKEY root, const std::string& key);
// InstallError on failure; the key must exist.
void WriteRegistryValue(HKEY root, const std::string& key, const std::string& valueName,
                        const RegistryData& data);

enum class Removal { Removed, Missing, NotEmpty };
// Removes the value; Missing when it or its key is not there.
Removal RemoveRegistryValue(HKEY root, const std::string& key, const std::string& valueName);
// Removes the key only when it holds neither values nor keys.
Removal RemoveEmptyRegistryKey(HKEY root, const std::string& key);

}  // namespace tovex::installer
