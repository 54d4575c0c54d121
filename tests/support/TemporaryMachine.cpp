// A machine of a test's own, and the fixture that gives each test one.
#include "support/TemporaryMachine.h"

#include <stdlib.h>

#include <cstdio>

#include <stdexcept>
#include <system_error>

#include "tovex/clock.h"
#include "tovex/paths.h"
#include "tovex/process_testing.h"
#include "tovex/root.h"
#include "tovex/ui_testing.h"

namespace tovex::test {
namespace {

// How long the machine's end waits for a program left running to go, in real milliseconds.
constexpr DWORD kProgramEndWaitMs = 10000;

}  // namespace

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
    // A program started on the machine and still running would go on writing the machine's
    // registry and files while its folder is removed, and make its folders again after that.
    if (const auto running = platform::RunningStartedPrograms(); !running.empty()) {
        if (requireProgramsEnded_)
            ADD_FAILURE() << running.size() << " program(s) started on the machine still run as "
                          << "it goes (process " << running.front()
                          << " among them): what a test starts ends before its machine";
        else
            std::fprintf(stderr,
                         "tovex test machine: %zu program(s) started on it still ran as it went "
                         "(process %u among them); they are ended\n",
                         running.size(), static_cast<unsigned>(running.front()));
        platform::EndStartedPrograms(kProgramEndWaitMs);
    }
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
