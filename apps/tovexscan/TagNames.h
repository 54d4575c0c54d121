// The names of the ISIS tags the application knows (every numbered tag of the maker's driver),
// so that users can write "XResolution" instead of 0x011A. Any other tag is written as its
// number, decimal or hexadecimal ("0x5B1").
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The tag a name or number stands for; nothing for an unknown name or a number outside 1-65535.
std::optional<WORD> TagIdOf(const std::string& nameOrNumber);
// The known name of a tag, or empty.
std::string TagNameOf(WORD id);

// Tags whose value is an address in the application (a call-back the driver calls): a number a
// user typed must never become one.
bool IsAddressTag(WORD id);
