// Puts what the build made onto a test's machine, where an installer would put it.
#pragma once

#include <string>

namespace tovex::test {

// Copies `builtName`, a file of the build folder, to `windowsPath` on the machine in use,
// making its folders and replacing an older copy. False, with a test failure recorded, when the
// path is no place on the machine or the copy fails.
bool InstallBuilt(const std::string& builtName, const std::string& windowsPath);

}  // namespace tovex::test
