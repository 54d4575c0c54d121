// A test machine on which the maker's libraries can be installed the way the maker's
// installers do it: the built stand-ins copied into the machine's folders, and the registry
// values that point there. Each test installs its own copies, so every test loads fresh ones.
#pragma once

#include <string>

#include "TestMachine.h"
#include "support/Installation.h"
#include "windows.h"

inline constexpr const char* kTestSharedFolder =
    "C:\\Program Files\\Varkon Electronics\\Shared Files";

class MakerMachine : public TestMachine {
protected:
    static void SetMachineString(const char* key, const char* valueName, const std::string& text) {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &opened, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(opened, valueName, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
    }

    static void SetMachineDword(const char* key, const char* valueName, DWORD value) {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &opened, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(opened, valueName, 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
    }

    // Installs a built library as `fileName` in the shared folder and names that folder in the
    // registry; the Windows path of the installed file.
    static std::string InstallShared(const std::string& builtName, const std::string& fileName) {
        const std::string path = std::string(kTestSharedFolder) + "\\" + fileName;
        tovex::test::InstallBuilt(builtName, path);
        SetMachineString("SOFTWARE\\Varkon Electronics Inc.\\Shared Files", nullptr,
                         kTestSharedFolder);
        return path;
    }

    // The Windows path of a loaded module, empty when there is none.
    static std::string ModulePath(HMODULE module) {
        char path[MAX_PATH] = {};
        const DWORD length = GetModuleFileNameA(module, path, sizeof path);
        return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
    }
};
