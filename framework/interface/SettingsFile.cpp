// The setscan.ini cascade: the user's file, then the all-users file, then the Windows folder's.
#include "SettingsFile.h"

#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/TextCopy.h"

namespace {

constexpr const char* SettingsFileName = "setscan.ini";
constexpr const char* SettingsFolderName = "ISIS Drivers";
// A default that no real value equals, so that an absent key can be told from an empty one.
constexpr const char* AbsentMarker = "\x01\x02<absent>\x02\x01";

// "<application data>\ISIS Drivers\setscan.ini" for the given folder kind; the folder is
// created when missing. Empty when the shell cannot name the folder.
std::string SettingsPathIn(int folderKind) {
    char folder[MAX_PATH] = {};
    if (SHGetFolderPathA(nullptr, folderKind, nullptr, 0, folder) != 0) {
        return {};
    }
    std::string path = std::string(folder) + "\\" + SettingsFolderName;
    CreateDirectoryA(path.c_str(), nullptr);
    return path + "\\" + SettingsFileName;
}

std::string WindowsSettingsPath() {
    char folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return SettingsFileName;
    }
    return std::string(folder) + "\\" + SettingsFileName;
}

// Reads the key from one file; false when the file does not have it.
bool ReadFrom(const std::string& file, const char* section, const char* key, std::string& value) {
    if (file.empty()) {
        return false;
    }
    char buffer[4096] = {};
    GetPrivateProfileStringA(section, key, AbsentMarker, buffer, sizeof buffer, file.c_str());
    if (std::strcmp(buffer, AbsentMarker) == 0) {
        return false;
    }
    value = buffer;
    return true;
}

bool ReadCascade(const char* section, const char* key, std::string& value) {
    return ReadFrom(SettingsPathIn(CSIDL_APPDATA), section, key, value) ||
           ReadFrom(SettingsPathIn(CSIDL_COMMON_APPDATA), section, key, value) ||
           ReadFrom(WindowsSettingsPath(), section, key, value);
}

}  // namespace

DWORD SDKReadProfileString(const char* section, const char* key, const char* defaultText,
                           char* buffer, DWORD size) {
    std::string value;
    if (!ReadCascade(section, key, value)) {
        value = defaultText != nullptr ? defaultText : "";
    }
    return static_cast<DWORD>(tovex::base::CopyText(buffer, size, value));
}

INT SDKReadProfileInt(const char* section, const char* key, INT defaultValue) {
    std::string value;
    if (!ReadCascade(section, key, value) || value.empty()) {
        return defaultValue;
    }
    return static_cast<INT>(std::strtol(value.c_str(), nullptr, 10));
}

std::string SDKUserSettingsFilePath() {
    return SettingsPathIn(CSIDL_APPDATA);
}

BOOL SDKWriteProfileString(const char* section, const char* key, const char* text) {
    const std::string file = SDKUserSettingsFilePath();
    if (file.empty()) {
        return FALSE;
    }
    return WritePrivateProfileStringA(section, key, text, file.c_str());
}
