// A fresh Windows machine for each test (its own root and runtime folders, message boxes and the
// clock at their defaults), and what the class library's tests look at on it: host paths of
// Windows paths, host files and the message boxes shown.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/TemporaryMachine.h"
#include "tovex/clock.h"
#include "tovex/paths.h"
#include "tovex/ui_testing.h"

class TestMachine : public tovex::test::MachineTest {
protected:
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
};
