// A fresh machine for each test of the synchronisation services: its own root and runtime
// folders (so named objects of one test never meet another's), and the clock back at real
// speed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tovex/clock.h"
#include "tovex/root.h"

class SyncTestMachine : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovex-sync-XXXXXX");
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        tovex::platform::SetRootFolder(folder_ / "root");
        tovex::platform::SetRuntimeFolder(folder_ / "runtime");
    }

    void TearDown() override {
        tovex::platform::Clock::SetScale(1.0);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path RuntimeFolder() const { return folder_ / "runtime"; }

private:
    std::filesystem::path folder_;
};
