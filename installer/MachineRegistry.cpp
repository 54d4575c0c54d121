// The install step's registry calls.
#include "MachineRegistry.h"

#include <algorithm>

#include "InstallError.h"
#include "files/CRegistryKey.h"

namespace tovex::installer {

namespace {

std::string Described(HKEY root, const std::string& key) {
    return RootKeyName(root) + "\\" + key;
}

InstallError RegistryFailure(const std::string& action, HKEY root, const std::string& key,
                             LONG result) {
    return InstallError("cannot " + action + " " + Described(root, key) + " (Windows error " +
                        std::to_string(result) + ")");
}

// Both codes mean that nothing is there, which callers treat as an ordinary answer; any other
// failure becomes an InstallError.
bool IsMissing(LONG result) {
    return result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND;
}

// A null name addresses the key's default value. Otherwise the result points into `valueName` and
// is valid only as long as that string.
LPCSTR ValueNameArgument(const std::string& valueName) {
    return valueName.empty() ? nullptr : valueName.c_str();
}

}  // namespace

// The zero counts as stored data: "ab" becomes three bytes. RegistryData compares byte by byte, so
// without it a value read back with its zero would look different.
RegistryData TextData(const std::string& text) {
    RegistryData data;
    data.type = REG_SZ;
    data.bytes.assign(text.begin(), text.end());
    data.bytes.push_back(0);
    return data;
}

// Other roots give "?", which RootKeyOfName does not turn back into a key.
std::string RootKeyName(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) {
        return "HKEY_LOCAL_MACHINE";
    }
    if (root == HKEY_CURRENT_USER) {
        return "HKEY_CURRENT_USER";
    }
    if (root == HKEY_CLASSES_ROOT) {
        return "HKEY_CLASSES_ROOT";
    }
    return "?";
}

std::optional<HKEY> RootKeyOfName(const std::string& name) {
    if (name == "HKEY_LOCAL_MACHINE") {
        return HKEY_LOCAL_MACHINE;
    }
    if (name == "HKEY_CURRENT_USER") {
        return HKEY_CURRENT_USER;
    }
    if (name == "HKEY_CLASSES_ROOT") {
        return HKEY_CLASSES_ROOT;
    }
    return std::nullopt;
}

std::optional<RegistryData> ReadRegistryValue(HKEY root, const std::string& key,
                                              const std::string& valueName) {
    CRegistryKey opened;
    LONG result = opened.Open(root, key.c_str(), KEY_QUERY_VALUE);
    if (IsMissing(result)) {
        return std::nullopt;
    }
    if (result != ERROR_SUCCESS) {
        throw RegistryFailure("open", root, key, result);
    }
    RegistryData data;
    DWORD size = 0;
    // Called without a buffer, this only reports the type and the size needed. Absence is answered
    // here and not after the second call.
    result = RegQueryValueExA(opened.GetKey(), ValueNameArgument(valueName), nullptr, &data.type,
                              nullptr, &size);
    if (IsMissing(result)) {
        return std::nullopt;
    }
    if (result != ERROR_SUCCESS) {
        throw RegistryFailure("read a value of", root, key, result);
    }
    data.bytes.resize(size);
    result = RegQueryValueExA(opened.GetKey(), ValueNameArgument(valueName), nullptr, &data.type,
                              data.bytes.data(), &size);
    // A value that grew or was deleted since the size was asked for ends here as an error, not as
    // "nothing".
    if (result != ERROR_SUCCESS) {
        throw RegistryFailure("read a value of", root, key, result);
    }
    // The second call sets the size to what it really delivered. If the value shrank in between,
    // the zeros left at the end would spoil a comparison.
    data.bytes.resize(size);
    return data;
}

// Climbs from the key towards the root and stops at the first key that exists, since its parents
// then exist too. For A\B\C with only A present it collects A\B\C and A\B, then reverses them, so
// that creating them in order always finds a parent.
std::vector<std::string> MissingKeys(HKEY root, const std::string& key) {
    std::vector<std::string> missing;
    std::string path = key;
    while (!path.empty()) {
        CRegistryKey opened;
        const LONG result = opened.Open(root, path.c_str(), KEY_QUERY_VALUE);
        if (result == ERROR_SUCCESS) {
            break;
        }
        // A key that cannot be opened for another reason, such as denied access, may well exist,
        // so it must not be reported as missing.
        if (!IsMissing(result)) {
            throw RegistryFailure("open", root, path, result);
        }
        missing.push_back(path);
        const size_t separator = path.rfind('\\');
        // Without a backslash left, the path becomes empty and the loop ends below the root key.
        path = separator == std::string::npos ? std::string() : path.substr(0, separator);
    }
    std::reverse(missing.begin(), missing.end());
    return missing;
}

// Registry creation also succeeds on a key that already exists and makes missing parents along the
// way. Success therefore does not show that the key is new; MissingKeys has to be asked
// beforehand.
void CreateRegistryKey(HKEY root, const std::string& key) {
    CRegistryKey created;
    const LONG result = created.Create(root, key.c_str(), nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_WRITE, nullptr, nullptr);
    if (result != ERROR_SUCCESS) {
        throw RegistryFailure("create", root, key, result);
    }
}

void WriteRegistryValue(HKEY root, const std::string& key, const std::string& valueName,
                        const RegistryData& data) {
    CRegistryKey opened;
    LONG result = opened.Open(root, key.c_str(), KEY_SET_VALUE);
    // The key is opened, not created, so a missing key is reported as a failure instead of
    // appearing unrecorded.
    if (result == ERROR_SUCCESS) {
        result = RegSetValueExA(opened.GetKey(), ValueNameArgument(valueName), 0, data.type,
                                data.bytes.data(), static_cast<DWORD>(data.bytes.size()));
    }
    if (result != ERROR_SUCCESS) {
        throw RegistryFailure("write a value of", root, key, result);
    }
}

Removal RemoveRegistryValue(HKEY root, const std::string& key, const std::string& valueName) {
    CRegistryKey opened;
    LONG result = opened.Open(root, key.c_str(), KEY_SET_VALUE);
    if (result == ERROR_SUCCESS) {
        result = RegDeleteValueA(opened.GetKey(), ValueNameArgument(valueName));
    }
    // `result` comes from the open or the deletion, so a missing key and a missing value end
    // alike.
    if (IsMissing(result)) {
        return Removal::Missing;
    }
    if (result != ERROR_SUCCESS) {
        throw RegistryFailure("remove a value of", root, key, result);
    }
    return Removal::Removed;
}

Removal RemoveEmptyRegistryKey(HKEY root, const std::string& key) {
    DWORD subkeys = 0;
    DWORD values = 0;
    {
        // The inner scope ends the life of `opened` before the key is deleted below.
        CRegistryKey opened;
        LONG result = opened.Open(root, key.c_str(), KEY_READ);
        if (IsMissing(result)) {
            return Removal::Missing;
        }
        if (result == ERROR_SUCCESS) {
            result = RegQueryInfoKeyA(opened.GetKey(), nullptr, nullptr, nullptr, &subkeys, nullptr,
                                      nullptr, &values, nullptr, nullptr, nullptr, nullptr);
        }
        if (result != ERROR_SUCCESS) {
            throw RegistryFailure("read", root, key, result);
        }
    }
    // RegDeleteKeyA refuses a key with subkeys but would delete one together with its values, so
    // the value count has to be checked here.
    if (subkeys != 0 || values != 0) {
        return Removal::NotEmpty;
    }
    const LONG result = RegDeleteKeyA(root, key.c_str());
    if (result != ERROR_SUCCESS) {
        throw RegistryFailure("remove", root, key, result);
    }
    return Removal::Removed;
}

}  // namespace tovex::installer
