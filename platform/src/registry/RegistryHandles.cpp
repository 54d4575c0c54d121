// Registry key handles.
#include "registry/RegistryHandles.h"

#include <mutex>
#include <unordered_map>

namespace tovex::platform {
namespace {

struct KeyTable {
    std::mutex lock;
    std::unordered_map<UINT_PTR, OpenRegistryKey> keys;
    // Key handles count in their own range, in steps of 4, away from kernel object handles,
    // so that a key handle passed as a kernel handle (or the other way round) is refused.
    UINT_PTR next = 0x40000000;
};

KeyTable& Table() {
    static auto* table = new KeyTable;  // outlives every static destructor
    return *table;
}

// The hive behind a predefined key, or null.
RegistryHive* PredefinedHive(HKEY key) {
    // Made once and never destroyed, so handles stay usable during static destruction.
    static auto* classesRoot = new RegistryHive("HKEY_CLASSES_ROOT");
    static auto* currentUser = new RegistryHive("HKEY_CURRENT_USER");
    static auto* localMachine = new RegistryHive("HKEY_LOCAL_MACHINE");
    static auto* users = new RegistryHive("HKEY_USERS");
    if (key == HKEY_CLASSES_ROOT)
        return classesRoot;
    if (key == HKEY_CURRENT_USER)
        return currentUser;
    if (key == HKEY_LOCAL_MACHINE)
        return localMachine;
    if (key == HKEY_USERS)
        return users;
    return nullptr;
}

}  // namespace

bool IsPredefinedKey(HKEY key) {
    return PredefinedHive(key) != nullptr;
}

std::optional<OpenRegistryKey> ResolveKey(HKEY key) {
    if (RegistryHive* hive = PredefinedHive(key))
        return OpenRegistryKey{hive, {}, 0, KEY_ALL_ACCESS};
    KeyTable& table = Table();
    std::lock_guard guard(table.lock);
    auto it = table.keys.find(reinterpret_cast<UINT_PTR>(key));
    if (it == table.keys.end())
        return std::nullopt;
    return it->second;
}

HKEY InsertKey(OpenRegistryKey key) {
    KeyTable& table = Table();
    std::lock_guard guard(table.lock);
    const UINT_PTR value = table.next;
    table.next += 4;
    table.keys.emplace(value, std::move(key));
    return reinterpret_cast<HKEY>(value);
}

bool RemoveKey(HKEY key) {
    if (IsPredefinedKey(key))
        return true;
    KeyTable& table = Table();
    std::lock_guard guard(table.lock);
    return table.keys.erase(reinterpret_cast<UINT_PTR>(key)) == 1;
}

}  // namespace tovex::platform
