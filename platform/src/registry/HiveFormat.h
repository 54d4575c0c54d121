// The text form of a registry hive file, made to be read by people and to give back every
// byte of every name and value:
//
//   TOVEX-REGISTRY-HIVE 1
//   ; comment lines start with ';'
//   next-serial 7
//   []
//   @=sz:"value of the root key's default value"
//   [Software] #1
//   [Software\Varkon Electronics Inc.] #2
//   @=sz:"C:\\Program Files\\Varkon Electronics\\"
//   "WriteLog"=dword:00000001
//   "Limits"=qword:0000000100000000
//   "Blob"=binary:00,7f,ff
//   "Paths"=multi_sz:"a","b"
//   "Temp"=expand_sz:"%TEMP%\\x"
//   "Raw"=hex(1):61,62
//   END
//
// - One "[path] #serial" line per key, parents before children, subkeys in enumeration
//   order; "[]" is the hive's root. Key names are separated by '\' (a key name never holds
//   one) and written with "%HH" for '%', '[', ']' and bytes outside printable ASCII.
// - Each value line belongs to the key line above it, values in their order. '@' names the
//   default value; other names and texts are quoted, with "\\", "\"" and "\xHH" (bytes
//   outside printable ASCII) as escapes.
// - sz, expand_sz: the text without its final NUL, for data that ends with one NUL;
//   multi_sz: well-formed lists of non-empty strings; dword and qword: the number, for data
//   of exactly 4 or 8 bytes; binary: the bytes. Any other data, whatever its type, is
//   written as hex(<type number>): with its bytes, so that nothing is ever changed.
// - The serial number tells a key from a later key of the same name, so that a handle to a
//   deleted key stays dead; next-serial is the number the next new key gets.
// - The END line closes the file: a file without it was cut short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "registry/RegistryKey.h"

namespace tovex::platform {

struct HiveProblem {
    std::size_t line = 0;  // counted from 1
    std::string reason;
};

struct ParsedHive {
    std::unique_ptr<RegistryKey> root;
    std::uint64_t nextSerial = 1;
    // Lines that could not be understood and were left out; empty for a sound file.
    std::vector<HiveProblem> problems;
};

// Reads what is sound in `text` and lists the rest; never fails.
ParsedHive ParseHive(std::string_view text);
// The text of a hive; `hiveName` goes into the explaining comment.
std::string FormatHive(const RegistryKey& root, std::uint64_t nextSerial,
                       std::string_view hiveName);

// Deepest key nesting a hive holds, as on Windows.
constexpr std::size_t kMaximumKeyDepth = 512;
// Longest key name and value name, in characters, as on Windows. A hive line with a longer
// name is damaged: no call could open, query or delete what it holds.
constexpr std::size_t kMaximumKeyNameLength = 255;
constexpr std::size_t kMaximumValueNameLength = 16383;

}  // namespace tovex::platform
