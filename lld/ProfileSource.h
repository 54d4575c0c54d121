// Where the profile text comes from: the file beside the library, read whole.
#pragma once

#include <optional>
#include <string>

namespace tovex::lld {

// The profile file's Windows path for the module that holds this code, or nothing when the
// module's path cannot be found.
std::optional<std::string> ProfilePathBesideLibrary();

// The whole text of a profile file; nothing when it cannot be opened, its size cannot be read,
// it is larger than any profile could be, or fewer bytes than its size arrive.
std::optional<std::string> ReadWholeProfileFile(const std::string& path);

}  // namespace tovex::lld
