// A machine of its own for each test of the file functions, with the current directory at
// "C:\", and host files written and read around the functions under test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TemporaryMachine.h"
#include "windows.h"

namespace filestest {

class FileTestMachine : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    }

    void TearDown() override { SetCurrentDirectoryA("C:\\"); }

    // The host folder of drive C:.
    std::filesystem::path DriveC() const { return RootFolder() / "drive_c"; }

    static void WriteHostFile(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    static std::string ReadHostFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

}  // namespace filestest
