// A machine of its own for each test: a fresh root folder (registry, C: drive) and a fresh
// runtime folder (named objects, device sockets), removed afterwards, and the platform clock
// back at real speed.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tovex/clock.h"
#include "tovex/root.h"

namespace tovex::test {

class FreshMachine {
public:
    FreshMachine() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tovex-usb-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a test folder");
        folder_ = pattern;
        platform::SetRootFolder(folder_ / "root");
        platform::SetRuntimeFolder(folder_ / "run");
    }
    ~FreshMachine() {
        platform::Clock::SetScale(1.0);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    FreshMachine(const FreshMachine&) = delete;
    FreshMachine& operator=(const FreshMachine&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

}  // namespace tovex::test
