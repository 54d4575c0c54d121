// Writing the driver's configuration into the user's setscan.ini.
#include "DriverSettings.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>

namespace {

// The user's own settings file, where the driver looks first.
std::string UserSettingsFile() {
    // The buffer starts zeroed and has the MAX_PATH characters that SHGetFolderPathA requires of
    // its caller.
    char folder[MAX_PATH] = {};
    // Any result but 0 (S_OK) means there is no usable folder; the empty name tells the callers to
    // do without a settings file.
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder) != 0) {
        return {};
    }
    const std::string settingsFolder = std::string(folder) + "\\ISIS Drivers";
    // The profile functions can make a missing file but not a missing folder. The result is not
    // looked at, because an existing folder is reported as a failure too.
    CreateDirectoryA(settingsFolder.c_str(), nullptr);
    return settingsFolder + "\\setscan.ini";
}

}  // namespace

std::string SettingsValueText(const std::string& text) {
    std::string value = text;
    // "A\r\nB" becomes "AB": the letters around a line break move together, with no space put
    // between them.
    std::erase_if(value, [](char letter) { return letter == '\r' || letter == '\n'; });
    return value;
}

bool WriteDriverConfiguration(const std::string& section, const std::string& model,
                              const std::string& connection) {
    const std::string file = UserSettingsFile();
    if (file.empty()) {
        return false;
    }
    // The second write runs only after the first succeeds. When Connection fails, the new Model is
    // already in the file, so false does not mean that the file is unchanged.
    return WritePrivateProfileStringA(section.c_str(), "Model", SettingsValueText(model).c_str(),
                                      file.c_str()) != FALSE &&
           WritePrivateProfileStringA(section.c_str(), "Connection",
                                      SettingsValueText(connection).c_str(), file.c_str()) != FALSE;
}

namespace {

std::optional<std::string> ReadKey(const std::string& file, const std::string& section,
                                   const char* key) {
    // A default no value can hold tells a missing key from an empty one.
    constexpr const char* Missing = "\n";
    char value[512] = {};
    GetPrivateProfileStringA(section.c_str(), key, Missing, value, sizeof value, file.c_str());
    if (std::string(value) == Missing) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace

DriverConfiguration ReadDriverConfiguration(const std::string& section) {
    const std::string file = UserSettingsFile();
    if (file.empty()) {
        return {};
    }
    return {ReadKey(file, section, "Model"), ReadKey(file, section, "Connection")};
}

SettingsFileSnapshot::SettingsFileSnapshot() : m_file(UserSettingsFile()) {
    if (m_file.empty()) {
        return;
    }
    HANDLE file = CreateFileA(m_file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    m_existed = true;
    char buffer[4096];
    DWORD count = 0;
    // At the end of the file ReadFile succeeds with a count of 0, so the count is what ends the
    // loop after a normal read.
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
        m_bytes.append(buffer, count);
    }
    CloseHandle(file);
}

void SettingsFileSnapshot::Restore() const {
    if (m_file.empty()) {
        return;
    }
    if (!m_existed) {
        DeleteFileA(m_file.c_str());
        return;
    }
    // CREATE_ALWAYS empties an existing file first, so nothing of a longer file written since the
    // snapshot stays behind the restored bytes.
    HANDLE file = CreateFileA(m_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, m_bytes.data(), static_cast<DWORD>(m_bytes.size()), &written, nullptr);
    CloseHandle(file);
}
