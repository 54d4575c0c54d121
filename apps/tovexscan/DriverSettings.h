// The driver's configuration in the user's settings file: which model to look for and on which
// connection ("None" is the simulated device). The driver reads these when it starts.
#pragma once

#include <optional>
#include <string>

// Text that goes into a settings file as one value: carriage returns and line feeds are
// dropped, so that a value can never start a line of its own (a new key or section).
std::string SettingsValueText(const std::string& text);

// Writes Model and Connection into the driver's section of the user's setscan.ini; false when
// the file cannot be written.
bool WriteDriverConfiguration(const std::string& section, const std::string& model,
                              const std::string& connection);

// The driver's configuration as it stands in the user's settings file: each key's value, or
// nothing where the key (or the file) is missing.
struct DriverConfiguration {
    std::optional<std::string> model;
    std::optional<std::string> connection;
};

DriverConfiguration ReadDriverConfiguration(const std::string& section);

// The user's settings file as it was, byte for byte, so that a failed start leaves it exactly so
// (no empty section, no file that was not there).
class SettingsFileSnapshot {
public:
    // Reads the file now.
    SettingsFileSnapshot();
    // Puts the file back as it was read: its bytes, or no file.
    void Restore() const;

private:
    std::string m_file;
    bool m_existed = false;
    std::string m_bytes;
};
