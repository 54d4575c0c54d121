// Where the virtual scanner keeps its settings: a key under the current user named from the
// key-name format the library entry sets and the title of the library's own file (its name
// without the extension), with the subkeys General and Filter, and the table of the values
// read there with their defaults.
#pragma once

#include <string>

#include "windows.h"

namespace qorvs {

constexpr const char* kKeyNameFormat = "Software\\Varkon Electronics Inc.\\QorVScan\\%s";
constexpr const char* kGeneralSubkey = "\\General";
constexpr const char* kFilterSubkey = "\\Filter";

// The library's module, kept by the library entry (null: the program's own file).
void SetLibraryModule(HMODULE module);
HMODULE LibraryModule();

// Replaces the format (an empty or null text clears it); %s stands for the module title.
void SetKeyNameFormat(const char* format);
// The module title: the file name of the library's path without its last extension.
std::string GetModuleTitle();
// The key path from the format and the module title; empty without a format.
std::string GetKeyPath();

// The same into a caller's buffer of `size` characters (at least MAX_PATH), always terminated;
// never null.
char* GetModuleTitle(char* buffer, DWORD size);
char* GetKeyPath(char* buffer, DWORD size);

enum class SettingsKey { Main, General, Filter };

// The default of a DWORD value of the table; 0 for a value the table does not name.
DWORD SettingDefault(SettingsKey key, const char* valueName);
// The value under the current user's key (path + subkey), or its default when the key or the
// value cannot be read.
DWORD ReadSetting(SettingsKey key, const char* valueName);
// Writes a DWORD value there (dump counters); false when the key cannot be made.
bool WriteSetting(SettingsKey key, const char* valueName, DWORD value);

}  // namespace qorvs
