// A machine of its own for each install test (fresh root and runtime folders, removed when the
// test ends), a scratch folder beside it for built files and for places outside the root, and a
// picture of the machine (every file with its content, every registry key and value) to tell
// what a run changed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "tovex/root.h"
#include "windows.h"

class InstallerMachine : public tovex::test::MachineTest {
protected:
    // A folder outside the machine's root.
    std::filesystem::path Outside(const std::string& name) const {
        const std::filesystem::path folder = Scratch() / name;
        std::filesystem::create_directories(folder);
        return folder;
    }

    static std::filesystem::path Host(const std::string& windowsPath) {
        auto path = tovex::platform::HostPath(windowsPath);
        EXPECT_TRUE(path.has_value()) << windowsPath;
        return path ? *path : std::filesystem::path();
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }

    // The whole content of a host file; empty when it cannot be read.
    static std::string ReadFile(const std::filesystem::path& path) {
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error) {
            return {};
        }
        std::string content(size, '\0');
        std::ifstream file(path, std::ios::binary);
        file.read(content.data(), static_cast<std::streamsize>(size));
        content.resize(static_cast<size_t>(file.gcount()));
        return content;
    }

    static void SetMachineText(const std::string& key, const char* valueName,
                               const std::string& text) {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &opened, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(opened, valueName, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
    }

    // A text value of the local machine; "<none>" when it is missing or not a text.
    static std::string MachineText(const std::string& key, const char* valueName) {
        HKEY opened = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
            return "<none>";
        }
        char text[MAX_PATH] = {};
        DWORD size = sizeof text - 1;
        DWORD type = 0;
        const LONG result = RegQueryValueExA(opened, valueName, nullptr, &type,
                                             reinterpret_cast<BYTE*>(text), &size);
        RegCloseKey(opened);
        return result == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : "<none>";
    }

    // What lies on the machine: each file below the root with its content (folders and links
    // by what they are), and each key and value of the local machine and the current user. The hive
    // files themselves are left out: their bookkeeping changes with every write.
    struct MachinePicture {
        std::map<std::string, std::string> files;
        std::set<std::string> registry;
        friend bool operator==(const MachinePicture&, const MachinePicture&) = default;
    };

    static MachinePicture Picture() {
        MachinePicture picture;
        const std::filesystem::path root = tovex::platform::RootFolder();
        for (auto it = std::filesystem::recursive_directory_iterator(root);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().lexically_relative(root).string();
            if (name == "registry") {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_symlink()) {
                picture.files[name] = "<link to " + read_symlink(it->path()).string() + ">";
            } else if (it->is_directory()) {
                picture.files[name] = "<folder>";
            } else {
                picture.files[name] = ReadFile(it->path());
            }
        }
        AddKeys(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", &picture.registry);
        AddKeys(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", &picture.registry);
        return picture;
    }

private:
    static void AddKeys(HKEY key, const std::string& name, std::set<std::string>* entries) {
        entries->insert(name);
        for (DWORD index = 0;; ++index) {
            char valueName[256] = {};
            DWORD nameLength = sizeof valueName;
            BYTE data[4096] = {};
            DWORD size = sizeof data;
            DWORD type = 0;
            const LONG result =
                RegEnumValueA(key, index, valueName, &nameLength, nullptr, &type, data, &size);
            if (result != ERROR_SUCCESS) {
                EXPECT_EQ(result, ERROR_NO_MORE_ITEMS) << name;
                break;
            }
            entries->insert(name + " [" + valueName + "] " + std::to_string(type) + ":" +
                            std::string(reinterpret_cast<char*>(data), size));
        }
        for (DWORD index = 0;; ++index) {
            char subkey[256] = {};
            DWORD length = sizeof subkey;
            const LONG result =
                RegEnumKeyExA(key, index, subkey, &length, nullptr, nullptr, nullptr, nullptr);
            if (result != ERROR_SUCCESS) {
                EXPECT_EQ(result, ERROR_NO_MORE_ITEMS) << name;
                break;
            }
            HKEY opened = nullptr;
            if (RegOpenKeyExA(key, subkey, 0, KEY_READ, &opened) == ERROR_SUCCESS) {
                AddKeys(opened, name + "\\" + subkey, entries);
                RegCloseKey(opened);
            }
        }
    }
};
