// A machine of its own for each test of threads, processes, modules, time and memory: fresh
// root and runtime folders, and whatever environment variable a test changes put back after
// it, along with the clock's speed.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tovex/clock.h"
#include "tovex/paths.h"
#include "tovex/root.h"

class TemporaryMachine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovex-process-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        tovex::platform::SetRootFolder(folder_ / "root");
        tovex::platform::SetRuntimeFolder(folder_ / "runtime");
    }

    void TearDown() override {
        for (const auto& [name, value] : savedEnvironment_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        tovex::platform::Clock::SetScale(1.0);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Sets a variable for this test only.
    void SetEnvironment(const std::string& name, const std::string& value) {
        if (savedEnvironment_.count(name) == 0) {
            const char* old = ::getenv(name.c_str());
            savedEnvironment_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }

    // A scratch folder outside the machine's drives.
    std::filesystem::path Scratch() const { return folder_; }

    // The host folder of a Windows folder of this machine, created.
    static std::filesystem::path MachineFolder(const std::string& windowsFolder) {
        auto host = tovex::platform::HostPath(windowsFolder);
        EXPECT_TRUE(host.has_value()) << windowsFolder;
        std::filesystem::create_directories(*host);
        return *host;
    }

    // Where the build put the test library (Fixture.dll) and program (FixtureChild).
    static std::filesystem::path FixtureFolder() { return TOVEX_PLATFORM_FIXTURES; }

private:
    std::filesystem::path folder_;
    std::map<std::string, std::optional<std::string>> savedEnvironment_;
};
