// A fresh Windows machine for each test: its own root folder (registry, drives, profile
// folders) and its own runtime folder, removed again when the test ends; message boxes and
// the clock back to their defaults.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tovex/clock.h"
#include "tovex/paths.h"
#include "tovex/root.h"
#include "tovex/ui_testing.h"

class TestMachine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "classlib-test-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        folder_ = name.data();
        std::filesystem::create_directories(folder_ / "root");
        std::filesystem::create_directories(folder_ / "runtime");
        std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        tovex::platform::SetRootFolder(folder_ / "root");
        tovex::platform::SetRuntimeFolder(folder_ / "runtime");
        tovex::platform::ResetUserInterface();
        tovex::platform::Clock::SetScale(1.0);
    }

    void TearDown() override {
        tovex::platform::Clock::SetScale(1.0);
        tovex::platform::ResetUserInterface();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The host path of a Windows path of this machine.
    static std::filesystem::path Host(const std::string& windowsPath) {
        auto path = tovex::platform::HostPath(windowsPath);
        return path ? *path : std::filesystem::path();
    }

    // The whole content of a host file; empty when it cannot be read.
    static std::string ReadHostFile(const std::filesystem::path& path) {
        std::error_code error;
        auto size = std::filesystem::file_size(path, error);
        if (error) {
            return {};
        }
        std::string content(size, '\0');
        std::ifstream file(path, std::ios::binary);
        file.read(content.data(), static_cast<std::streamsize>(size));
        content.resize(static_cast<size_t>(file.gcount()));
        return content;
    }

    // The texts of the message boxes shown so far.
    static std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const auto& box : tovex::platform::MessageBoxesShown()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    std::filesystem::path folder_;
};
