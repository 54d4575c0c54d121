// One registry key in memory: its name as it was created, a serial number that tells it from
// a later key of the same name, its values in the order they were first set, and its subkeys
// in the order Windows enumerates them (by their names' capital forms, byte by byte).
// Names are case-insensitive and case-preserving; they are plain bytes and never touch the
// file system.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "windef.h"

namespace tovex::platform {

struct RegistryValue {
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

class RegistryKey {
public:
    // Subkeys keyed by their folded names, which gives the enumeration order.
    using Children = std::map<std::string, std::unique_ptr<RegistryKey>>;

    RegistryKey(std::string name, std::uint64_t serial);

    const std::string& Name() const { return name_; }
    std::uint64_t Serial() const { return serial_; }
    // Only for a key read from a hive file without a usable serial number.
    void AssignSerial(std::uint64_t serial) { serial_ = serial; }

    RegistryKey* FindChild(std::string_view name);
    const RegistryKey* FindChild(std::string_view name) const;
    // Adds a subkey; a subkey of the same name must not exist.
    RegistryKey& AddChild(std::string name, std::uint64_t serial);
    void RemoveChild(std::string_view name);
    const Children& Subkeys() const { return children_; }
    const RegistryKey* SubkeyAt(std::size_t index) const;

    const RegistryValue* FindValue(std::string_view name) const;
    // Sets a value; a value that exists keeps its place and its name's spelling.
    void SetValue(std::string_view name, DWORD type, std::vector<BYTE> data);
    // False when there is no such value.
    bool RemoveValue(std::string_view name);
    const std::vector<RegistryValue>& Values() const { return values_; }

    // Removes every subkey and every value (the key itself stays).
    void Clear();

private:
    // The position of the value, or Values().size() when there is none.
    std::size_t ValueIndex(std::string_view name) const;

    std::string name_;
    std::uint64_t serial_;
    std::vector<RegistryValue> values_;
    Children children_;
};

// The key at `path` (folded or not) below `root`, or null. An empty path is the root.
RegistryKey* FindKey(RegistryKey& root, const std::vector<std::string>& path);
const RegistryKey* FindKey(const RegistryKey& root, const std::vector<std::string>& path);

}  // namespace tovex::platform
