// The driver's settings file, setscan.ini, read through its three places: the user's own copy
// (in "ISIS Drivers" of the user's application-data folder), the copy for all users (the same
// names in the common application-data folder), and last the one in the Windows folder.
// Writes go to the user's own copy only.
#pragma once

#include <windows.h>

#include <string>

// Reads a key; the first file that has it wins. Returns the number of characters copied; the
// text is cut to the buffer, terminator included.
DWORD SDKReadProfileString(const char* section, const char* key, const char* defaultText,
                           char* buffer, DWORD size);

// Reads a key as a signed decimal number; `defaultValue` when no file has it.
INT SDKReadProfileInt(const char* section, const char* key, INT defaultValue);

// The path of the user's own settings file (its folder is created when missing); empty when the
// application-data folder cannot be had.
std::string SDKUserSettingsFilePath();

// Writes a key into the user's own settings file (the folder is created when missing).
BOOL SDKWriteProfileString(const char* section, const char* key, const char* text);
