// The maker's folders: the registry keys of the maker's installers, the fallback to the maker
// folder and to Program Files, the results for unknown kinds and small buffers; and the help
// file chosen by language in the maker's help folder.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/GetHelpFilePath.h"
#include "files/MakerFolder.h"
#include "MakerInstallation.h"
#include "support/ParameterNames.h"

namespace {

// Each test writes the registry values that an installation would have, asks for a folder by kind
// (0 the maker's folder, 1 shared, 2 help), and compares both the result code and the text left in
// the buffer. The value of the kind's own key comes first, then a subfolder of the maker's folder,
// then a folder under Program Files. The help file tests build on the last step, with real files
// placed in language folders.
constexpr const char* kMakerKeyPath = "SOFTWARE\\Varkon Electronics Inc.";
constexpr const char* kSharedKeyPath = "SOFTWARE\\Varkon Electronics Inc.\\Shared Files";
constexpr const char* kHelpKeyPath = "SOFTWARE\\Varkon Electronics Inc.\\Help";
constexpr const char* kVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// A null leaves the value unwritten, while an empty text is written as an empty value; the table
// needs both, since an empty maker value has to fall back just as a missing one does.
struct Installation {
    const char* maker;  // null: no value
    const char* shared;
    const char* help;
    const char* programFiles;
};

struct FolderCase {
    const char* title;
    Installation installation;
    DWORD kind;
    LONG result;
    // Empty for the failing rows: the buffer must be cleared and not left as it was.
    const char* folder;
};

const FolderCase kFolderCases[] = {
    {"own keys, maker", {"C:\\Maker", "C:\\Shared", "C:\\Help", "C:\\P"}, 0, 0, "C:\\Maker\\"},
    {"own keys, shared", {"C:\\Maker", "C:\\Shared", "C:\\Help", "C:\\P"}, 1, 0, "C:\\Shared\\"},
    {"own keys, help", {"C:\\Maker", "C:\\Shared", "C:\\Help", "C:\\P"}, 2, 0, "C:\\Help\\"},
    {"ends in a backslash already",
     {"C:\\Maker\\", nullptr, nullptr, nullptr},
     0,
     0,
     "C:\\Maker\\"},
    {"maker key only, shared",
     {"C:\\Maker", nullptr, nullptr, nullptr},
     1,
     0,
     "C:\\Maker\\Shared Files\\"},
    {"maker key only, help", {"C:\\Maker", nullptr, nullptr, nullptr}, 2, 0, "C:\\Maker\\Help\\"},
    {"program files, maker",
     {nullptr, nullptr, nullptr, "C:\\P"},
     0,
     0,
     "C:\\P\\Varkon Electronics\\"},
    {"program files, shared",
     {nullptr, nullptr, nullptr, "C:\\P"},
     1,
     0,
     "C:\\P\\Varkon Electronics\\Shared Files\\"},
    {"program files, help",
     {nullptr, nullptr, nullptr, "C:\\P"},
     2,
     0,
     "C:\\P\\Varkon Electronics\\Help\\"},
    {"empty maker value falls back",
     {"", nullptr, nullptr, "C:\\P"},
     0,
     0,
     "C:\\P\\Varkon Electronics\\"},
    {"nothing installed", {nullptr, nullptr, nullptr, nullptr}, 1, ERROR_PATH_NOT_FOUND, ""},
    {"unknown kind", {"C:\\Maker", nullptr, nullptr, "C:\\P"}, 3, ERROR_INVALID_PARAMETER, ""},
    {"unknown kind, nothing installed",
     {nullptr, nullptr, nullptr, nullptr},
     7,
     ERROR_INVALID_PARAMETER,
     ""},
};

class MakerFolderCases : public MakerMachine, public ::testing::WithParamInterface<FolderCase> {
protected:
    // Writes only the values that are not null, so each missing one exercises a fallback.
    void Install(const Installation& installation) {
        if (installation.maker != nullptr) {
            SetMachineString(kMakerKeyPath, nullptr, installation.maker);
        }
        if (installation.shared != nullptr) {
            SetMachineString(kSharedKeyPath, nullptr, installation.shared);
        }
        if (installation.help != nullptr) {
            SetMachineString(kHelpKeyPath, nullptr, installation.help);
        }
        if (installation.programFiles != nullptr) {
            SetMachineString(kVersionKey, "ProgramFilesDir", installation.programFiles);
        }
    }
};

TEST_P(MakerFolderCases, GivesTheFolderEndingInABackslash) {
    const FolderCase& folderCase = GetParam();
    Install(folderCase.installation);
    // The old text makes a buffer left untouched by a failure show up in the comparison below.
    char folder[MAX_PATH] = "stale";
    EXPECT_EQ(GetMakerFolder(folder, sizeof folder, folderCase.kind, 0), folderCase.result);
    EXPECT_STREQ(folder, folderCase.folder);
}

// Lets GoogleTest show the title of a failing row in place of its bytes.
void PrintTo(const FolderCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

INSTANTIATE_TEST_SUITE_P(Installations, MakerFolderCases, ::testing::ValuesIn(kFolderCases),
                         tovex::test::TitleName());

class MakerFolderMachine : public MakerMachine {};

TEST_F(MakerFolderMachine, KeyReadAddsNoBackslashAndFallsBackToTheMakerKey) {
    char folder[MAX_PATH];
    // Nothing is installed yet, and this function stops at the registry keys, without the step to
    // Program Files that GetMakerFolder takes.
    EXPECT_EQ(ReadMakerFolderKey(folder, sizeof folder, 1), ERROR_PATH_NOT_FOUND);
    SetMachineString(kMakerKeyPath, nullptr, "C:\\Maker");
    EXPECT_EQ(ReadMakerFolderKey(folder, sizeof folder, 1), ERROR_SUCCESS);
    // Built from the maker key, as the shared key is absent; the closing backslash is the part
    // GetMakerFolder adds.
    EXPECT_STREQ(folder, "C:\\Maker\\Shared Files");
    EXPECT_EQ(ReadMakerFolderKey(folder, sizeof folder, 0), ERROR_SUCCESS);
    EXPECT_STREQ(folder, "C:\\Maker");
    EXPECT_EQ(ReadMakerFolderKey(folder, sizeof folder, 3), ERROR_INVALID_PARAMETER);
}

TEST_F(MakerFolderMachine, ValueThatIsNotATextCountsAsMissing) {
    // A number stored where the folder text belongs.
    SetMachineDword(kMakerKeyPath, nullptr, 5);
    char folder[MAX_PATH];
    // The wrong type gives -1, which keeps it apart from the Windows error code for a missing
    // value.
    EXPECT_EQ(ReadMakerFolderKey(folder, sizeof folder, 0), -1);
    SetMachineString(kVersionKey, "ProgramFilesDir", "C:\\P");
    // GetMakerFolder treats that -1 like any other failure and goes on to Program Files.
    EXPECT_EQ(GetMakerFolder(folder, sizeof folder, 0, 0), ERROR_SUCCESS);
    EXPECT_STREQ(folder, "C:\\P\\Varkon Electronics\\");
}

// Reading a missing key leaves no key behind, so a second read fails the same way.
TEST_F(MakerFolderMachine, MissingKeysStayMissing) {
    char folder[MAX_PATH];
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(GetMakerFolder(folder, sizeof folder, 0, 0), ERROR_PATH_NOT_FOUND);
    }
    HKEY key = nullptr;
    // This call opens a key but does not create one, so a key made as a side effect of the reads
    // above would turn the expected error into success.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMakerKeyPath, 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

// A folder that does not fit is refused whole: a cut folder would name another folder.
TEST_F(MakerFolderMachine, FolderThatDoesNotFitIsRefused) {
    SetMachineString(kMakerKeyPath, nullptr, "C:\\Maker");
    char folder[10] = "stale";
    // "C:\Maker\" has 9 characters, so with its terminator it fills the 10 bytes exactly.
    EXPECT_EQ(GetMakerFolder(folder, 10, 0, 0), ERROR_SUCCESS);
    EXPECT_STREQ(folder, "C:\\Maker\\");
    // In 9 bytes "C:\Maker" would still fit, but not with the closing backslash, so the call is
    // refused and the buffer emptied.
    EXPECT_EQ(GetMakerFolder(folder, 9, 0, 0), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(folder, "");
    // "C:\Maker\Help" needs 14 bytes with its terminator.
    EXPECT_EQ(ReadMakerFolderKey(folder, 10, 2), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(folder, "");
    // Program Files is the fallback of every failure; its folder is refused the same way.
    SetMachineString(kVersionKey, "ProgramFilesDir", "C:\\P");
    EXPECT_EQ(GetMakerFolder(folder, 10, 2, 0), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(folder, "");
}

// Only Program Files is configured, so the help folder is found through the last fallback, which
// is where PlaceHelp puts its files.
class HelpFileMachine : public MakerMachine {
protected:
    void SetUp() override {
        MakerMachine::SetUp();
        SetMachineString(kVersionKey, "ProgramFilesDir", "C:\\Programs");
    }
    static void PlaceHelp(const char* languageFolder) {
        const std::string path = std::string("C:\\Programs\\Varkon Electronics\\Help\\") +
                                 languageFolder + "\\Manual.HLP";
        // Host gives the real path behind a path of the test machine. The folders must exist
        // first, because an output stream creates a file but not its folders.
        std::filesystem::create_directories(Host(path).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before the lookup.
        std::ofstream(Host(path)) << "help";
    }
};

// The language folders that hold a help file, and the path expected for language 0x0411 with just
// those.
struct HelpCase {
    std::vector<const char*> placed;
    const char* expected;
};

class HelpFileCases : public HelpFileMachine, public ::testing::WithParamInterface<HelpCase> {};

// The language folders that hold a help file, in the order placed.
std::string PlacedFolders(const HelpCase& entry) {
    std::string words = "help in";
    for (const char* folder : entry.placed) {
        words += std::string(" ") + folder;
    }
    return entry.placed.empty() ? "no help folder" : words;
}

void PrintTo(const HelpCase& entry, std::ostream* stream) {
    *stream << PlacedFolders(entry);
}

TEST_P(HelpFileCases, TriesTheLanguageItsPrimaryLanguageThenEnglish) {
    for (const char* folder : GetParam().placed) {
        PlaceHelp(folder);
    }
    char path[MAX_PATH] = {};
    // The primary language is the low ten bits: 0x0411 gives 0x0011, so the folders tried are
    // 0411, 0011 and 0009. The extension .txt gives way to .HLP, and the result is 1 even when no
    // file is found.
    EXPECT_EQ(GetHelpFilePath("Manual.txt", 0x0411, path, sizeof path), 1);
    EXPECT_STREQ(path, GetParam().expected);
}

// Each row drops the folder that won before. Folder 0409 is not among those tried for 0x0411, so
// alone it leads to the bare name.
INSTANTIATE_TEST_SUITE_P(
    Languages, HelpFileCases,
    ::testing::Values(
        HelpCase{{"0411", "0011", "0009"},
                 "C:\\Programs\\Varkon Electronics\\Help\\0411\\Manual.HLP"},
        HelpCase{{"0011", "0009"}, "C:\\Programs\\Varkon Electronics\\Help\\0011\\Manual.HLP"},
        HelpCase{{"0009", "0409"}, "C:\\Programs\\Varkon Electronics\\Help\\0009\\Manual.HLP"},
        HelpCase{{"0409"}, "Manual.HLP"}, HelpCase{{}, "Manual.HLP"}),
    [](const ::testing::TestParamInfo<HelpCase>& parameter) {
        return tovex::test::ParameterName(PlacedFolders(parameter.param));
    });

TEST_F(HelpFileMachine, WithoutProgramFilesTheBareNameIsGiven) {
    // The file for this language does exist, so the bare name below comes from the missing
    // registry value and not from a missing file.
    PlaceHelp("0409");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    RegDeleteValueA(key, "ProgramFilesDir");
    RegCloseKey(key);
    char path[MAX_PATH] = {};
    // A name without an extension gets .HLP as well.
    EXPECT_EQ(GetHelpFilePath("Manual", 0x0409, path, sizeof path), 1);
    EXPECT_STREQ(path, "Manual.HLP");
}

TEST_F(HelpFileMachine, OutputIsCutToItsSizeAndANameIsRequired) {
    char path[5] = "xxxx";
    // The buffer holds four characters and the terminator, so Manual.HLP is cut to Manu and the
    // call still returns 1, unlike GetMakerFolder, which refuses a folder that does not fit.
    EXPECT_EQ(GetHelpFilePath("Manual", 0x0409, path, sizeof path), 1);
    EXPECT_STREQ(path, "Manu");
    // Without a name the result is 0 and the buffer keeps its earlier text.
    EXPECT_EQ(GetHelpFilePath(nullptr, 0x0409, path, sizeof path), 0);
    EXPECT_STREQ(path, "Manu");
}

}  // namespace
