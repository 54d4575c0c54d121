// What the wrapper tests share: the scripted image library installed under a library's file
// name, and reading back the calls it recorded.
#pragma once

#include <string>

#include "MakerInstallation.h"
#include "windows.h"

class ImagingFixtureTest : public MakerMachine {
protected:
    // Installs the scripted library as `fileName` and loads a handle of its own to script it.
    void Install(const std::string& fileName) {
        InstallShared("imaging_library_fixture.dll", fileName);
        m_hModule = LoadLibraryA((std::string(kTestSharedFolder) + "\\" + fileName).c_str());
        ASSERT_NE(m_hModule, nullptr);
    }
    void TearDown() override {
        if (m_hModule != nullptr) {
            FreeLibrary(m_hModule);
        }
        MakerMachine::TearDown();
    }
    template <class Function>
    Function Control(const char* name) const {
        return reinterpret_cast<Function>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_hModule, name)));
    }
    // The calls recorded since the last look, "<export> <record words 1-4>;" each.
    std::string TakeCalls() const {
        char text[4096] = {};
        Control<void(WINAPI*)(char*, DWORD)>("FixtureTakeCalls")(text, sizeof text);
        return text;
    }
    void SetResult(LONG result) const { Control<void(WINAPI*)(LONG)>("FixtureSetResult")(result); }

private:
    HMODULE m_hModule = nullptr;
};
