// A Windows machine of the benchmark program's own: a fresh root and runtime folder under the
// host's temporary folder (TOVEX_ROOT and TOVEX_RUNTIME_DIR for this process and the programs it
// starts), made before anything reads the machine and removed at the program's end, so that
// nothing the driver library reads or writes lands on the user's own machine.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "tovex/root.h"

class BenchMachine {
public:
    BenchMachine() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tovex-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "cannot make " + pattern);
        }
        folder_ = pattern;
        std::filesystem::create_directories(folder_ / "root" / "drive_c");
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all);
        tovex::platform::SetRootFolder(folder_ / "root");
        tovex::platform::SetRuntimeFolder(folder_ / "runtime");
    }
    ~BenchMachine() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    BenchMachine(const BenchMachine&) = delete;
    BenchMachine& operator=(const BenchMachine&) = delete;
    // The machine's own folder on the host (its root and runtime folder are below it).
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};
