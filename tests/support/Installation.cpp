// Copies of built files on a test's machine.
#include "support/Installation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "support/BuildFolder.h"
#include "tovex/paths.h"

namespace tovex::test {

// Turns the Windows path into a host path, makes the parent folders and copies the built file
// there. One error code serves both steps: when making the folders fails, the copy is skipped and
// the recorded failure gives that first reason.
bool InstallBuilt(const std::string& builtName, const std::string& windowsPath) {
    const auto target = platform::HostPath(windowsPath);
    if (!target) {
        ADD_FAILURE() << windowsPath << " is no place on the machine";
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(target->parent_path(), error);
    if (!error) {
        std::filesystem::copy_file(BuildFolder() / builtName, *target,
                                   std::filesystem::copy_options::overwrite_existing, error);
    }
    if (error) {
        ADD_FAILURE() << "cannot install " << builtName << " as " << windowsPath << ": "
                      << error.message();
        return false;
    }
    return true;
}

}  // namespace tovex::test
