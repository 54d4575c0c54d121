// The settings key's name and the value table with its defaults.
#include "settings/VSSettings.h"

#include <cstring>
#include <mutex>

#include "base/TextCopy.h"
#include "files/CRegistryKey.h"

namespace qorvs {
namespace {

// Maps named settings to DWORD values under the current user's registry key, falling back to a
// built-in table. The key path comes from a format string whose %s is replaced by the title of the
// library module, so the module and the format should be set before the first read or write.
// Module, format and cached title form one shared state behind a mutex, which is not recursive:
// code holding it must not call another function here that takes it.
struct Settings {
    std::mutex lock;
    HMODULE module = nullptr;
    std::string format;
    // The title of `module`, once looked up: every setting read names the key by it, and the
    // file name of a loaded module does not change.
    bool titleKnown = false;
    std::string title;
};

// The function-local static is built on first use, under the language's own guard, so callers in
// other static initialisers find it ready.
Settings& State() {
    static Settings settings;
    return settings;
}

struct SettingEntry {
    SettingsKey key;
    const char* name;
    DWORD defaultValue;
};

constexpr DWORD kUnity = 0x400;  // 1.0 in the colour matrices

// Lookup needs both the key and the exact, case-sensitive name. A setting without a row still
// works, with default 0, so only a nonzero default strictly needs an entry.
constexpr SettingEntry kSettings[] = {
    {SettingsKey::Main, "WriteLog", 0},
    {SettingsKey::General, "DebugImage", 0},
    {SettingsKey::General, "RawScanImage", 0},
    {SettingsKey::Filter, "Resampling", 0},
    {SettingsKey::Filter, "RawImage", 0},
    {SettingsKey::Filter, "RawImage2", 0},
    {SettingsKey::Filter, "CancelGamma", 0},
    {SettingsKey::Filter, "CancelEdge", 0},
    {SettingsKey::Filter, "CancelCutOff", 0},
    {SettingsKey::Filter, "DetectSize", 0},
    {SettingsKey::Filter, "CancelSRGB", 0},
    {SettingsKey::Filter, "CustomSRGB", 0},
    {SettingsKey::Filter, "GammaDebug", 0},
    {SettingsKey::Filter, "FeederSRGB00", kUnity},
    {SettingsKey::Filter, "FeederSRGB11", kUnity},
    {SettingsKey::Filter, "FeederSRGB22", kUnity},
    {SettingsKey::Filter, "FlatbedSRGB00", kUnity},
    {SettingsKey::Filter, "FlatbedSRGB11", kUnity},
    {SettingsKey::Filter, "FlatbedSRGB22", kUnity},
};

// Main has no subkey: its values lie directly in the key that GetKeyPath names.
const char* SubkeyOf(SettingsKey key) {
    switch (key) {
        case SettingsKey::General:
            return kGeneralSubkey;
        case SettingsKey::Filter:
            return kFilterSubkey;
        case SettingsKey::Main:
            break;
    }
    return "";
}

}  // namespace

void SetLibraryModule(HMODULE module) {
    std::lock_guard lock(State().lock);
    // Only a different module drops the cached title; setting the same one again keeps it.
    if (State().module != module)
        State().titleKnown = false;
    State().module = module;
}

HMODULE LibraryModule() {
    std::lock_guard lock(State().lock);
    return State().module;
}

void SetKeyNameFormat(const char* format) {
    std::lock_guard lock(State().lock);
    State().format = format != nullptr ? format : "";
}

// Takes the file name without folder and last extension, so C:\Apps\scan.drv.dll gives scan.drv.
// With no module set, Windows reports the path of the running program instead. A failure returns
// an empty string and is not cached, so the next call tries again.
std::string GetModuleTitle() {
    HMODULE module = nullptr;
    {
        std::lock_guard lock(State().lock);
        if (State().titleKnown)
            return State().title;
        module = State().module;
    }
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // A length that reaches the buffer size means that the path was cut off, and a title taken
    // from it could be wrong.
    if (length == 0 || length >= sizeof path)
        return std::string();
    std::string title(path, length);
    const std::size_t slash = title.find_last_of("\\/");
    if (slash != std::string::npos)
        title.erase(0, slash + 1);
    const std::size_t dot = title.find_last_of('.');
    if (dot != std::string::npos)
        title.erase(dot);
    std::lock_guard lock(State().lock);
    // The lock was free during the file name query, so another thread may have set a new module;
    // the title is cached only if it still belongs to the current one.
    if (State().module == module) {
        State().title = title;
        State().titleKnown = true;
    }
    return title;
}

std::string GetKeyPath() {
    std::string format;
    {
        // The format is copied and the lock released before GetModuleTitle below, which takes the
        // same mutex and would otherwise block on it.
        std::lock_guard lock(State().lock);
        format = State().format;
    }
    if (format.empty())
        return std::string();
    // The format is ours, never handed to printf: %s is replaced, everything else kept.
    const std::size_t marker = format.find("%s");
    if (marker == std::string::npos)
        return format;
    // Only the first marker is replaced: A\%s\B with the title scan becomes A\scan\B, and a second
    // %s would stay as text.
    return format.substr(0, marker) + GetModuleTitle() + format.substr(marker + 2);
}

char* GetModuleTitle(char* buffer, DWORD size) {
    tovex::base::CopyText(buffer, size, GetModuleTitle());
    return buffer;
}

char* GetKeyPath(char* buffer, DWORD size) {
    tovex::base::CopyText(buffer, size, GetKeyPath());
    return buffer;
}

DWORD SettingDefault(SettingsKey key, const char* valueName) {
    if (valueName == nullptr)
        return 0;
    for (const auto& entry : kSettings) {
        if (entry.key == key && std::strcmp(entry.name, valueName) == 0)
            return entry.defaultValue;
    }
    return 0;
}

namespace {

// Creates or opens the current user's key (path + subkey); false without a key path.
bool OpenKey(SettingsKey key, CRegistryKey& registryKey) {
    const std::string keyPath = GetKeyPath();
    // Without this stop a subkey alone would be created directly under the current user's root.
    if (keyPath.empty())
        return false;
    // No separator is added here, so it has to come from the format or the subkey text.
    const std::string path = keyPath + SubkeyOf(key);
    return registryKey.CreateCurrentUser(path.c_str()) == ERROR_SUCCESS;
}

}  // namespace

// Reading also creates the key if it does not exist yet. The table's default is returned both when
// the key cannot be opened and, through GetDWORD's fallback, when it gives no value.
DWORD ReadSetting(SettingsKey key, const char* valueName) {
    const DWORD fallback = SettingDefault(key, valueName);
    CRegistryKey registryKey;
    if (!OpenKey(key, registryKey))
        return fallback;
    return registryKey.GetDWORD(valueName, fallback);
}

bool WriteSetting(SettingsKey key, const char* valueName, DWORD value) {
    CRegistryKey registryKey;
    return OpenKey(key, registryKey) && registryKey.SetDWORD(value, valueName) == ERROR_SUCCESS;
}

}  // namespace qorvs
