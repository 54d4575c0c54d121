// The registry functions. Keys live in hive files shared by every process (RegistryHive);
// handles are checked against the key table (RegistryHandles). Like Windows, the functions
// return their error number and leave the thread's last error alone.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "registry/HiveFormat.h"
#include "system/ExportBoundary.h"
#include "registry/RegistryHandles.h"
#include "winerror.h"
#include "winreg.h"

using tovex::platform::FindKey;
using tovex::platform::kMaximumKeyNameLength;
using tovex::platform::kMaximumValueNameLength;
using tovex::platform::OpenRegistryKey;
using tovex::platform::RegistryKey;
using tovex::platform::RegistryValue;

namespace {

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;

// The key rights a handle opened with `desired` holds.
REGSAM GrantedAccess(REGSAM desired) {
    REGSAM granted =
        desired & ~static_cast<REGSAM>(KEY_WOW64_RES | kGenericRead | kGenericWrite |
                                       kGenericExecute | kGenericAll | MAXIMUM_ALLOWED);
    if ((desired & (kGenericAll | MAXIMUM_ALLOWED)) != 0)
        granted |= KEY_ALL_ACCESS;
    if ((desired & kGenericRead) != 0)
        granted |= KEY_READ;
    if ((desired & kGenericWrite) != 0)
        granted |= KEY_WRITE;
    if ((desired & kGenericExecute) != 0)
        granted |= KEY_EXECUTE;
    return granted;
}

bool Grants(const OpenRegistryKey& key, REGSAM needed) {
    return (key.access & needed) == needed;
}

// The key names of a subkey path ("A\B\C"); null and "" name the key itself, and one
// trailing backslash is allowed.
LONG SplitSubKey(LPCSTR subKey, std::vector<std::string>& names) {
    std::string_view text = subKey != nullptr ? subKey : "";
    if (!text.empty() && text.back() == '\\')
        text.remove_suffix(1);
    if (text.empty())
        return ERROR_SUCCESS;
    for (;;) {
        const auto end = text.find('\\');
        const auto name = text.substr(0, end);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        if (name.size() > kMaximumKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        names.emplace_back(name);
        if (end == std::string_view::npos)
            return ERROR_SUCCESS;
        text.remove_prefix(end + 1);
    }
}

// The key a handle stands for in the hive's current content: null when it was deleted.
const RegistryKey* KeyOf(const RegistryKey& root, const OpenRegistryKey& open) {
    const RegistryKey* key = FindKey(root, open.path);
    return key != nullptr && key->Serial() == open.serial ? key : nullptr;
}

RegistryKey* KeyOf(RegistryKey& root, const OpenRegistryKey& open) {
    RegistryKey* key = FindKey(root, open.path);
    return key != nullptr && key->Serial() == open.serial ? key : nullptr;
}

// Runs `read` on the key behind a handle holding `needed` rights.
LONG ReadKey(HKEY handle, REGSAM needed, const std::function<LONG(const RegistryKey&)>& read) {
    const auto open = tovex::platform::ResolveKey(handle);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (!Grants(*open, needed))
        return ERROR_ACCESS_DENIED;
    return open->hive->Read([&](const RegistryKey& root) -> LONG {
        const RegistryKey* key = KeyOf(root, *open);
        return key != nullptr ? read(*key) : ERROR_KEY_DELETED;
    });
}

// Runs `change` on the key behind a handle holding `needed` rights and commits it.
LONG ModifyKey(HKEY handle, REGSAM needed,
               const std::function<LONG(RegistryKey&, std::uint64_t&, bool&)>& change) {
    const auto open = tovex::platform::ResolveKey(handle);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (!Grants(*open, needed))
        return ERROR_ACCESS_DENIED;
    return open->hive->Modify(
        [&](RegistryKey& root, std::uint64_t& nextSerial, bool& changed) -> LONG {
            RegistryKey* key = KeyOf(root, *open);
            return key != nullptr ? change(*key, nextSerial, changed) : ERROR_KEY_DELETED;
        });
}

// Finds the key `names` below the handle's key and gives its serial number.
LONG FindSubkey(const OpenRegistryKey& open, const std::vector<std::string>& names,
                std::uint64_t& serial) {
    return open.hive->Read([&](const RegistryKey& root) -> LONG {
        const RegistryKey* key = KeyOf(root, open);
        if (key == nullptr)
            return ERROR_KEY_DELETED;
        key = FindKey(*key, names);
        if (key == nullptr)
            return ERROR_FILE_NOT_FOUND;
        serial = key->Serial();
        return ERROR_SUCCESS;
    });
}

// Makes whatever is missing of the key `names` below the handle's key and gives its serial
// number; `outcome` tells whether a key was made.
LONG CreateSubkey(const OpenRegistryKey& open, const std::vector<std::string>& names,
                  std::uint64_t& serial, DWORD& outcome) {
    return open.hive->Modify(
        [&](RegistryKey& root, std::uint64_t& nextSerial, bool& changed) -> LONG {
            RegistryKey* key = KeyOf(root, open);
            if (key == nullptr)
                return ERROR_KEY_DELETED;
            for (const auto& name : names) {
                RegistryKey* child = key->FindChild(name);
                if (child == nullptr) {
                    // Making a key takes the right to; nothing was made before this check.
                    if (!Grants(open, KEY_CREATE_SUB_KEY))
                        return ERROR_ACCESS_DENIED;
                    child = &key->AddChild(name, nextSerial++);
                    changed = true;
                    outcome = REG_CREATED_NEW_KEY;
                }
                key = child;
            }
            serial = key->Serial();
            return ERROR_SUCCESS;
        });
}

// Opens the key `subKey` below `parent`, or, with `create`, makes what is missing of it
// first, and hands out a new handle to it.
LONG OpenOrCreate(HKEY parent, LPCSTR subKey, REGSAM desired, bool create, PHKEY result,
                  LPDWORD disposition) {
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const auto open = tovex::platform::ResolveKey(parent);
    if (!open)
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> names;
    if (const LONG error = SplitSubKey(subKey, names); error != ERROR_SUCCESS)
        return error;
    if (open->path.size() + names.size() > tovex::platform::kMaximumKeyDepth)
        return ERROR_INVALID_PARAMETER;

    OpenRegistryKey opened{open->hive, open->path, 0, GrantedAccess(desired)};
    opened.path.insert(opened.path.end(), names.begin(), names.end());
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    // Looking first spares the lock and the write when the key exists.
    LONG status = FindSubkey(*open, names, opened.serial);
    if (status == ERROR_FILE_NOT_FOUND && create)
        status = CreateSubkey(*open, names, opened.serial, outcome);
    if (status != ERROR_SUCCESS)
        return status;
    *result = tovex::platform::InsertKey(std::move(opened));
    if (disposition != nullptr)
        *disposition = outcome;
    return ERROR_SUCCESS;
}

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A string stored without its terminating NUL (or NULs, for a list) gets them in the
// caller's buffer when there is room, as Windows does; the size reported stays the stored
// size.
void TerminateWhenRoom(DWORD type, LPBYTE data, DWORD size, DWORD capacity) {
    if (!IsStringType(type))
        return;
    const DWORD needed = type == REG_MULTI_SZ ? 2 : 1;
    DWORD present = 0;
    while (present < needed && present < size && data[size - 1 - present] == 0)
        ++present;
    for (DWORD end = size; present < needed && end < capacity; ++end, ++present)
        data[end] = 0;
}

// Hands a value's type and data to the caller as RegQueryValueExA and RegEnumValueA do: with
// no buffer only the size, with a short buffer ERROR_MORE_DATA and the size needed.
LONG CopyValue(const RegistryValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (type != nullptr)
        *type = value.type;
    if (size == nullptr)
        return ERROR_SUCCESS;
    const auto stored = static_cast<DWORD>(value.data.size());
    const DWORD capacity = *size;
    *size = stored;
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (capacity < stored)
        return ERROR_MORE_DATA;
    std::copy(value.data.begin(), value.data.end(), data);
    TerminateWhenRoom(value.type, data, stored, capacity);
    return ERROR_SUCCESS;
}

// Copies a name into a buffer of `*length` characters (its NUL included) and sets
// `*length` to the name's length; ERROR_MORE_DATA, with nothing changed, when it does not fit.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD length) {
    if (name.size() + 1 > *length)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Keys have no class and carry no write time here.
void NoClass(LPSTR className, LPDWORD classLength) {
    if (classLength == nullptr)
        return;
    if (className != nullptr && *classLength > 0)
        className[0] = '\0';
    *classLength = 0;
}

void NoTime(PFILETIME time) {
    if (time != nullptr)
        *time = FILETIME{0, 0};
}

// RegCreateKeyA and RegOpenKeyA, the old forms: no subkey hands back the same handle for
// the key itself.
LSTATUS OpenOrCreateOldForm(HKEY key, LPCSTR subKey, REGSAM access, bool create, PHKEY result) {
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (subKey == nullptr || *subKey == '\0') {
        if (!tovex::platform::ResolveKey(key))
            return ERROR_INVALID_HANDLE;
        *result = key;
        return ERROR_SUCCESS;
    }
    return OpenOrCreate(key, subKey, access, create, result, nullptr);
}

}  // namespace

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/,
                               DWORD /*dwOptions*/, REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                               PHKEY phkResult, LPDWORD lpdwDisposition) try {
    // Volatile keys are kept like the others: this machine is never restarted.
    if (lpSubKey == nullptr) {
        if (phkResult != nullptr)
            *phkResult = nullptr;
        return ERROR_INVALID_PARAMETER;
    }
    return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) try {
    return OpenOrCreateOldForm(hKey, lpSubKey, KEY_ALL_ACCESS, true, phkResult);
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                             PHKEY phkResult) try {
    return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) try {
    return OpenOrCreateOldForm(hKey, lpSubKey, MAXIMUM_ALLOWED, false, phkResult);
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    return tovex::platform::RemoveKey(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
    // Every change is on the disk before its call returns.
    return tovex::platform::ResolveKey(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) try {
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    const std::string_view name = lpValueName != nullptr ? lpValueName : "";
    return ReadKey(hKey, KEY_QUERY_VALUE, [&](const RegistryKey& key) -> LONG {
        const RegistryValue* value = key.FindValue(name);
        if (value == nullptr)
            return ERROR_FILE_NOT_FOUND;
        return CopyValue(*value, lpType, lpData, lpcbData);
    });
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                              const BYTE* lpData, DWORD cbData) try {
    if (lpData == nullptr && cbData != 0)
        return ERROR_NOACCESS;
    const std::string_view name = lpValueName != nullptr ? lpValueName : "";
    if (name.size() > kMaximumValueNameLength)
        return ERROR_INVALID_PARAMETER;
    // Stored exactly as given: a text's NUL counts only when cbData includes it.
    std::vector<BYTE> data(lpData, lpData + cbData);
    return ModifyKey(hKey, KEY_SET_VALUE,
                     [&](RegistryKey& key, std::uint64_t&, bool& changed) -> LONG {
                         key.SetValue(name, dwType, std::move(data));
                         changed = true;
                         return ERROR_SUCCESS;
                     });
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) try {
    const std::string_view name = lpValueName != nullptr ? lpValueName : "";
    return ModifyKey(hKey, KEY_SET_VALUE,
                     [&](RegistryKey& key, std::uint64_t&, bool& changed) -> LONG {
                         changed = key.RemoveValue(name);
                         return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
                     });
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) try {
    if (lpSubKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    const auto open = tovex::platform::ResolveKey(hKey);
    if (!open)
        return ERROR_INVALID_HANDLE;
    std::vector<std::string> names;
    if (const LONG error = SplitSubKey(lpSubKey, names); error != ERROR_SUCCESS)
        return error;
    // The key to delete, known by the key that holds it and its name. "" is the key itself.
    std::vector<std::string> path = open->path;
    path.insert(path.end(), names.begin(), names.end());
    if (path.empty())
        return ERROR_ACCESS_DENIED;  // a hive's root cannot be deleted
    const std::string name = path.back();
    path.pop_back();
    return open->hive->Modify([&](RegistryKey& root, std::uint64_t&, bool& changed) -> LONG {
        if (KeyOf(root, *open) == nullptr)
            return ERROR_KEY_DELETED;
        RegistryKey* container = FindKey(root, path);
        const RegistryKey* target = container != nullptr ? container->FindChild(name) : nullptr;
        if (target == nullptr)
            return ERROR_FILE_NOT_FOUND;
        if (!target->Subkeys().empty())
            return ERROR_ACCESS_DENIED;  // only a key without subkeys can be deleted
        container->RemoveChild(name);
        changed = true;
        return ERROR_SUCCESS;
    });
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) try {
    std::vector<std::string> names;
    if (const LONG error = SplitSubKey(lpSubKey, names); error != ERROR_SUCCESS)
        return error;
    if (names.empty()) {
        // Everything below the key goes; the key itself stays.
        return ModifyKey(hKey, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE,
                         [](RegistryKey& key, std::uint64_t&, bool& changed) -> LONG {
                             changed = !key.Subkeys().empty() || !key.Values().empty();
                             key.Clear();
                             return ERROR_SUCCESS;
                         });
    }
    const std::string name = names.back();
    names.pop_back();
    return ModifyKey(hKey, 0, [&](RegistryKey& key, std::uint64_t&, bool& changed) -> LONG {
        RegistryKey* container = FindKey(key, names);
        if (container == nullptr || container->FindChild(name) == nullptr)
            return ERROR_FILE_NOT_FOUND;
        container->RemoveChild(name);
        changed = true;
        return ERROR_SUCCESS;
    });
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                             LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                             PFILETIME lpftLastWriteTime) try {
    if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr)
        return ERROR_INVALID_PARAMETER;
    return ReadKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](const RegistryKey& key) -> LONG {
        const RegistryKey* subkey = key.SubkeyAt(dwIndex);
        if (subkey == nullptr)
            return ERROR_NO_MORE_ITEMS;
        if (const LONG error = CopyName(subkey->Name(), lpName, lpcchName); error != 0)
            return error;
        NoClass(lpClass, lpcchClass);
        NoTime(lpftLastWriteTime);
        return ERROR_SUCCESS;
    });
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                             LPDWORD lpcbData) try {
    if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
        (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    return ReadKey(hKey, KEY_QUERY_VALUE, [&](const RegistryKey& key) -> LONG {
        if (dwIndex >= key.Values().size())
            return ERROR_NO_MORE_ITEMS;
        const RegistryValue& value = key.Values()[dwIndex];
        if (const LONG error = CopyName(value.name, lpValueName, lpcchValueName); error != 0)
            return error;
        return CopyValue(value, lpType, lpData, lpcbData);
    });
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)

LSTATUS WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                                LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) try {
    if (lpReserved != nullptr)
        return ERROR_INVALID_PARAMETER;
    return ReadKey(hKey, KEY_QUERY_VALUE, [&](const RegistryKey& key) -> LONG {
        std::size_t longestSubkey = 0;
        for (const auto& [folded, subkey] : key.Subkeys())
            longestSubkey = std::max(longestSubkey, subkey->Name().size());
        std::size_t longestName = 0;
        std::size_t largestData = 0;
        for (const auto& value : key.Values()) {
            longestName = std::max(longestName, value.name.size());
            largestData = std::max(largestData, value.data.size());
        }
        auto put = [](LPDWORD target, std::size_t number) {
            if (target != nullptr)
                *target = static_cast<DWORD>(number);
        };
        NoClass(lpClass, lpcchClass);
        put(lpcSubKeys, key.Subkeys().size());
        put(lpcbMaxSubKeyLen, longestSubkey);
        put(lpcbMaxClassLen, 0);
        put(lpcValues, key.Values().size());
        put(lpcbMaxValueNameLen, longestName);
        put(lpcbMaxValueLen, largestData);
        put(lpcbSecurityDescriptor, 0);
        NoTime(lpftLastWriteTime);
        return ERROR_SUCCESS;
    });
}
TOVEX_RETURNS_AT_BOUNDARY(ERROR_NOT_ENOUGH_MEMORY)
