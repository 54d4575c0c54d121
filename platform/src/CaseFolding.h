// Case-insensitive names as Windows compares them: registry keys and values, profile
// sections and keys. Names are ANSI (Windows-1252) text; two names are the same when their
// capital forms are equal, so ASCII and accented letters fold and every other byte stays.
#pragma once

#include <string>
#include <string_view>

namespace tovex::platform {

// The capital form of one ANSI byte.
char FoldCharacter(char byte);
// The capital form of a name: a key for maps of names.
std::string FoldCase(std::string_view name);
bool EqualsIgnoringCase(std::string_view left, std::string_view right);

}  // namespace tovex::platform
