// A machine of its own for each test of the file functions: a new root folder under the
// host's temporary folder, removed afterwards, and the current directory at "C:\".
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "windows.h"
#include "tovex/root.h"

namespace filestest {

class FileTestMachine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tovex-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        tovex::platform::SetRootFolder(root_);
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    }

    void TearDown() override {
        SetCurrentDirectoryA("C:\\");
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    // The host folder of drive C:.
    std::filesystem::path DriveC() const { return root_ / "drive_c"; }

    static void WriteHostFile(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    static std::string ReadHostFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    std::filesystem::path root_;
};

}  // namespace filestest
