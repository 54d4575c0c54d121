// The settings store: with the panel library installed, its profile entry points read the
// settings file through the framework's places (the user's own copy first) and write the user's
// copy; a library without the writer writes setscan.ini of the Windows folder; without the
// library both go to setscan.ini of the Windows folder.
#include <gtest/gtest.h>

#include <string>

#include "MakerDriverTestSupport.h"
#include "settings/profile/SetupProfileC.h"
#include "SettingsFile.h"
#include "support/ParameterNames.h"

namespace {

constexpr const char* kSetupSection = "Tovex";

std::string WindowsSettingsFile() {
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\setscan.ini";
}

UINT IntIn(const std::string& file, const char* key) {
    return GetPrivateProfileIntA(kSetupSection, key, 999, file.c_str());
}

struct StoreCase {
    const char* library;  // the build installed as qorpanel.dll; null: none
    UINT readValue;       // "Switch": 1 in the Windows folder's file, 2 in the user's
    bool writesUserFile;
};

class SetupProfile : public MakerDriverTest, public ::testing::WithParamInterface<StoreCase> {};

std::string LibraryWords(const StoreCase& entry) {
    return entry.library != nullptr ? entry.library : "no panel library";
}

void PrintTo(const StoreCase& entry, std::ostream* stream) {
    *stream << LibraryWords(entry);
}

TEST_P(SetupProfile, ReadsAndWritesThroughTheLibraryOrTheWindowsFolder) {
    const StoreCase& test = GetParam();
    if (test.library != nullptr) {
        InstallShared(test.library, "qorpanel.dll");
    }
    const std::string windowsFile = WindowsSettingsFile();
    const std::string userFile = SDKUserSettingsFilePath();
    ASSERT_TRUE(WritePrivateProfileStringA(kSetupSection, "Switch", "1", windowsFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA(kSetupSection, "Switch", "2", userFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA(kSetupSection, "Name", "user", userFile.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA(kSetupSection, "Name", "windows", windowsFile.c_str()));

    SetupProfileC store;
    EXPECT_EQ(store.GetSetupProfileInt(kSetupSection, "Switch", 7), test.readValue);
    EXPECT_EQ(store.GetSetupProfileInt(kSetupSection, "Missing", 7), 7u);
    char text[16] = {};
    const std::string expectedName = test.readValue == 2 ? "user" : "windows";
    EXPECT_EQ(store.GetSetupProfileString(kSetupSection, "Name", "", text, sizeof text),
              expectedName.size());
    EXPECT_EQ(text, expectedName);
    EXPECT_EQ(store.GetSetupProfileString(kSetupSection, "Missing", "fallback", text, sizeof text),
              8u);
    EXPECT_STREQ(text, "fallback");

    EXPECT_NE(store.WriteSetupProfileString(kSetupSection, "Written", "5"), 0);
    EXPECT_EQ(IntIn(userFile, "Written"), test.writesUserFile ? 5u : 999u);
    EXPECT_EQ(IntIn(windowsFile, "Written"), test.writesUserFile ? 999u : 5u);
    EXPECT_EQ(store.GetSetupProfileInt(kSetupSection, "Written", 7), 5u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, SetupProfile,
                         ::testing::Values(StoreCase{nullptr, 1, false},
                                           StoreCase{"qorpanel.dll", 2, true},
                                           StoreCase{"qorpanel_minimal.dll", 2, false}),
                         [](const ::testing::TestParamInfo<StoreCase>& parameter) {
                             return tovex::test::ParameterName(LibraryWords(parameter.param));
                         });

}  // namespace
