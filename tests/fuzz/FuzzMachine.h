// A Windows machine of the fuzz target's own: a fresh root and runtime folder under the host's
// temporary folder, made once per process and removed when it ends, so that fuzzed files never
// touch the user's machine.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tovex/root.h"

namespace tovex::fuzz {

class FuzzMachine {
public:
    FuzzMachine() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tovex-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "root" / "drive_c");
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        platform::SetRootFolder(folder_ / "root");
        platform::SetRuntimeFolder(folder_ / "runtime");
    }
    ~FuzzMachine() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    FuzzMachine(const FuzzMachine&) = delete;
    FuzzMachine& operator=(const FuzzMachine&) = delete;

    std::filesystem::path Root() const { return folder_ / "root"; }

private:
    std::filesystem::path folder_;
};

// The one machine of the running fuzz target.
inline FuzzMachine& Machine() {
    static FuzzMachine machine;
    return machine;
}

}  // namespace tovex::fuzz
