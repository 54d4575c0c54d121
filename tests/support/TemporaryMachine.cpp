// A machine of a test's own, and the fixture that gives each test one.
#include "support/TemporaryMachine.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

#include "tovex/clock.h"
#include "tovex/paths.h"
#include "tovex/root.h"
#include "tovex/ui_testing.h"

namespace tovex::test {

TemporaryMachine::TemporaryMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovex-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "cannot make " + pattern);
    folder_ = pattern;
    std::filesystem::create_directories(Scratch());
    platform::SetRootFolder(RootFolder());
    platform::SetRuntimeFolder(RuntimeFolder());
    platform::ResetUserInterface();
    platform::Clock::SetScale(1.0);
}

TemporaryMachine::~TemporaryMachine() {
    for (const auto& [name, value] : savedEnvironment_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    platform::ResetUserInterface();
    platform::Clock::SetScale(1.0);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::filesystem::path TemporaryMachine::MachineFolder(const std::string& windowsFolder) {
    const auto host = platform::HostPath(windowsFolder);
    if (!host) {
        ADD_FAILURE() << windowsFolder << " is no folder of the machine";
        return {};
    }
    std::filesystem::create_directories(*host);
    return *host;
}

void TemporaryMachine::SetEnvironment(const std::string& name, const std::string& value) {
    if (savedEnvironment_.count(name) == 0) {
        const char* old = ::getenv(name.c_str());
        savedEnvironment_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
}

void MachineTest::SetUp() {
    machine_.emplace();
}

}  // namespace tovex::test
