// The shared-folder loader: the order of the places it searches (each place holding the
// library or not), paths taken as they are, the failure lines of the log call-back, the last
// error it leaves, and that a library planted on the system's search path is never loaded.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "files/LoadSharedLibrary.h"
#include "MakerInstallation.h"
#include "support/ParameterNames.h"

namespace {

using tovex::test::InstallBuilt;

// The tests lay one built library under this name in chosen places, point the registry at those
// places, call one of the two load functions, and compare the path of the module that comes back
// with the table of places. Laying the same file everywhere leaves its path as the only thing that
// tells which place won. A recording call-back shows which places were tried before.
constexpr const char* kLibrary = "maker.dll";
constexpr const char* kBuiltLibrary = "qorchkap.dll";
// Serves two lookups: a value named after the library holds its full path, while the unnamed value
// holds the shared folder.
constexpr const char* kSharedKey = "SOFTWARE\\Varkon Electronics Inc.\\Shared Files";
constexpr const char* kVersionKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// The order of the entries is the search order the tests expect, and each number does double duty:
// it indexes kPlacePaths and it counts the places tried earlier. ProgramFilesValue is 3, so a
// library found there comes after three failures; Nowhere is 6, one failure for each place.
// Reordering the entries means reordering kPlacePaths and the names in InstalledPlaces too.
enum Place {
    RegisteredPath,
    SharedFolder,
    ShellProgramFiles,
    ProgramFilesValue,
    ShellCommonFiles,
    CommonFilesValue,
    PlaceCount,
    Nowhere = PlaceCount,
};

// Where each place puts the library.
const char* const kPlacePaths[PlaceCount] = {
    "C:\\Registered\\maker.dll",
    "C:\\Shared\\maker.dll",
    "C:\\Program Files\\Varkon Electronics\\Shared Files\\maker.dll",
    "C:\\Programs\\Varkon Electronics\\Shared Files\\maker.dll",
    "C:\\Program Files\\Common Files\\Varkon Electronics\\maker.dll",
    "C:\\Common\\Varkon Electronics\\maker.dll",
};

// The call-back receives only the text and no context pointer, so the lines must go to globals;
// each access to them takes this lock.
std::mutex logLock;
std::vector<std::string> logLines;

// Copies the text, so a recorded line does not depend on the loader's buffer after the call
// returns.
int WINAPI RecordLine(LPCSTR text) {
    std::lock_guard lock(logLock);
    logLines.emplace_back(text);
    return 0;
}

// A log receiver that changes the last error, as any system call in a real one would.
int WINAPI RecordLineAndTouchLastError(LPCSTR text) {
    SetLastError(ERROR_ACCESS_DENIED);
    return RecordLine(text);
}

// Returns a copy made under the lock, so a test can walk through the lines without holding it.
std::vector<std::string> LoggedLines() {
    std::lock_guard lock(logLock);
    return logLines;
}

// Puts the recorder in place for each test and gives the earlier call-back back afterwards,
// whatever the test itself installed in between.
class LoaderMachine : public MakerMachine {
protected:
    void SetUp() override {
        MakerMachine::SetUp();
        {
            // The lines outlive a test because they are global; without this, lines of an earlier
            // test would spoil the counts.
            std::lock_guard lock(logLock);
            logLines.clear();
        }
        previous_ = SetSharedLibraryLogCallback(RecordLine);
    }
    void TearDown() override {
        // Also undoes a swap made in a test body, as the call-back belongs to the process and not
        // to the fixture.
        SetSharedLibraryLogCallback(previous_);
        MakerMachine::TearDown();
    }

    // Every place is configured; the library is laid only in the places given.
    void InstallIn(const std::vector<Place>& places) {
        SetMachineString(kSharedKey, kLibrary, kPlacePaths[RegisteredPath]);
        // A null value name means the unnamed value of the key.
        SetMachineString(kSharedKey, nullptr, "C:\\Shared");
        SetMachineString(kVersionKey, "ProgramFilesDir", "C:\\Programs");
        SetMachineString(kVersionKey, "CommonFilesDir", "C:\\Common");
        // Places left out stay configured but empty, so an attempt there fails with error 126 and
        // is logged instead of being passed over.
        for (Place place : places) {
            InstallBuilt(kBuiltLibrary, kPlacePaths[place]);
        }
    }

    SharedLibraryLogCallback previous_ = nullptr;
};

// Two expectations are needed because the two load functions search different lists of places for
// the same installation.
struct SearchCase {
    std::vector<Place> installed;
    Place driverFinds;        // LoadSharedLibrary
    Place classLibraryFinds;  // LoadSharedLibraryReg: never the shell's folders
};

// The first six rows take away the leading place one at a time, so the winner moves down the list.
// With the library from ShellProgramFiles onwards, the driver form finds place 2 and the class
// library form goes on to place 3. The rows with a shell folder alone separate the two forms
// fully: one loads, the other finds nothing.
const SearchCase kSearchCases[] = {
    {{RegisteredPath, SharedFolder, ShellProgramFiles, ProgramFilesValue, ShellCommonFiles,
      CommonFilesValue},
     RegisteredPath,
     RegisteredPath},
    {{SharedFolder, ShellProgramFiles, ProgramFilesValue, ShellCommonFiles, CommonFilesValue},
     SharedFolder,
     SharedFolder},
    {{ShellProgramFiles, ProgramFilesValue, ShellCommonFiles, CommonFilesValue},
     ShellProgramFiles,
     ProgramFilesValue},
    {{ProgramFilesValue, ShellCommonFiles, CommonFilesValue}, ProgramFilesValue, ProgramFilesValue},
    {{ShellCommonFiles, CommonFilesValue}, ShellCommonFiles, CommonFilesValue},
    {{CommonFilesValue}, CommonFilesValue, CommonFilesValue},
    {{ShellProgramFiles}, ShellProgramFiles, Nowhere},
    {{ShellCommonFiles}, ShellCommonFiles, Nowhere},
    {{}, Nowhere, Nowhere},
};

class LoaderSearchOrder : public LoaderMachine, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(LoaderSearchOrder, DriverFormTakesTheFirstPlaceThatHoldsTheLibrary) {
    const SearchCase& search = GetParam();
    InstallIn(search.installed);
    HMODULE module = LoadSharedLibrary(kLibrary, nullptr, 0);
    if (search.driverFinds == Nowhere) {
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    } else {
        ASSERT_NE(module, nullptr);
        // Windows paths ignore case, so the spelling the system reports may differ from the table.
        EXPECT_STRCASEEQ(ModulePath(module).c_str(), kPlacePaths[search.driverFinds]);
        FreeLibrary(module);
    }
    // Every configured place before the one that loaded was tried once, and failed once.
    const auto lines = LoggedLines();
    // The enum value is the expected count: ShellCommonFiles is 4, so four lines. It is an ASSERT
    // because the loop below indexes kPlacePaths by line and must not run past its six entries.
    ASSERT_EQ(lines.size(), static_cast<size_t>(search.driverFinds));
    for (size_t index = 0; index < lines.size(); ++index) {
        EXPECT_EQ(lines[index],
                  std::string("Failed to load \"") + kPlacePaths[index] + "\". Error 126");
    }
}

TEST_P(LoaderSearchOrder, ClassLibraryFormSkipsTheShellFoldersAndNeverLogs) {
    const SearchCase& search = GetParam();
    InstallIn(search.installed);
    HMODULE module = LoadSharedLibraryReg(kLibrary, nullptr, 0);
    if (search.classLibraryFinds == Nowhere) {
        EXPECT_EQ(module, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    } else {
        ASSERT_NE(module, nullptr);
        EXPECT_STRCASEEQ(ModulePath(module).c_str(), kPlacePaths[search.classLibraryFinds]);
        FreeLibrary(module);
    }
    // SetUp has installed the recorder, so an empty list means this form did not call it, even in
    // the rows where the load fails.
    EXPECT_TRUE(LoggedLines().empty());
}

// The places that hold the library, by name.
std::string InstalledPlaces(const SearchCase& search) {
    // Indexed by Place, so the names must stay in the order of the enum.
    static const char* const names[PlaceCount] = {"RegisteredPath",    "SharedFolder",
                                                  "ShellProgramFiles", "ProgramFilesValue",
                                                  "ShellCommonFiles",  "CommonFilesValue"};
    std::string words = "in";
    for (Place place : search.installed) {
        words += std::string(" ") + names[place];
    }
    return search.installed.empty() ? "nowhere" : words;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SearchCase; without it a failing case would be printed as raw bytes.
void PrintTo(const SearchCase& search, std::ostream* stream) {
    *stream << InstalledPlaces(search);
}

INSTANTIATE_TEST_SUITE_P(EachPlace, LoaderSearchOrder, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& parameter) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, and no name twice, so the words with their spaces are
                             // converted first; the rows differ in their places, which keeps them
                             // apart.
                             return tovex::test::ParameterName(InstalledPlaces(parameter.param));
                         });

TEST_F(LoaderMachine, NameWithAFolderIsLoadedAsThatPathOnly) {
    // The shared folder holds a copy as well, so a loader that searched by file name would return
    // that one and fail the path check.
    InstallIn({SharedFolder});
    InstallBuilt(kBuiltLibrary, "C:\\Elsewhere\\maker.dll");
    for (const char* path : {"C:\\Elsewhere\\maker.dll", "C:/Elsewhere/maker.dll"}) {
        HMODULE module = LoadSharedLibrary(path, nullptr, 0);
        ASSERT_NE(module, nullptr) << path;
        EXPECT_STRCASEEQ(ModulePath(module).c_str(), "C:\\Elsewhere\\maker.dll");
        FreeLibrary(module);
    }
    // A path that fails is not looked for anywhere else, although the shared folder has it.
    EXPECT_EQ(LoadSharedLibrary("C:\\Missing\\maker.dll", nullptr, 0), nullptr);
    // This call fails as well but adds no line, so the list below holds just the line of the
    // driver form.
    EXPECT_EQ(LoadSharedLibraryReg("C:\\Missing\\maker.dll", nullptr, 0), nullptr);
    EXPECT_EQ(LoggedLines(),
              std::vector<std::string>{"Failed to load \"C:\\Missing\\maker.dll\". Error 126"});
}

TEST_F(LoaderMachine, LibraryPlantedOnTheSystemSearchPathIsNeverLoaded) {
    InstallBuilt(kBuiltLibrary, "C:\\Windows\\System32\\maker.dll");
    InstallBuilt(kBuiltLibrary, "C:\\Windows\\maker.dll");
    // Proves the planted file is visible, so that the null results below mean it was passed over
    // and not that it was missing.
    ASSERT_NE(GetFileAttributesA("C:\\Windows\\System32\\maker.dll"), INVALID_FILE_ATTRIBUTES);

    EXPECT_EQ(LoadSharedLibrary(kLibrary, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoadSharedLibraryReg(kLibrary, nullptr, 0), nullptr);
    // A registry value that holds a bare name is no way around it either.
    SetMachineString(kSharedKey, kLibrary, "maker.dll");
    EXPECT_EQ(LoadSharedLibraryReg(kLibrary, nullptr, 0), nullptr);
    {
        // Drops the lines of the first call, so the front line below comes from the call that
        // reads the bare name in the registry.
        std::lock_guard lock(logLock);
        logLines.clear();
    }
    EXPECT_EQ(LoadSharedLibrary(kLibrary, nullptr, 0), nullptr);
    const auto lines = LoggedLines();
    ASSERT_FALSE(lines.empty());
    // Only the front line is compared, as the shell folders are tried after the registered value
    // and add lines of their own.
    EXPECT_EQ(lines.front(), "Failed to load \"maker.dll\". Error 126");
}

TEST_F(LoaderMachine, EmptyRegisteredPathIsSkippedByTheDriverForm) {
    SetMachineString(kSharedKey, kLibrary, "");
    InstallBuilt(kBuiltLibrary, kPlacePaths[ShellCommonFiles]);
    HMODULE module = LoadSharedLibrary(kLibrary, nullptr, 0);
    ASSERT_NE(module, nullptr);
    FreeLibrary(module);
    // Only the shell's Program Files folder was tried before: no line for the empty value.
    EXPECT_EQ(LoggedLines(),
              std::vector<std::string>{std::string("Failed to load \"") +
                                       kPlacePaths[ShellProgramFiles] + "\". Error 126"});

    // The library lies only in a shell folder, which this form does not search, so the result is
    // null.
    module = LoadSharedLibraryReg(kLibrary, nullptr, 0);
    EXPECT_EQ(module, nullptr);
}

TEST_F(LoaderMachine, LastErrorIsTheLastAttemptsWhateverTheLogReceiverDoes) {
    SetSharedLibraryLogCallback(RecordLineAndTouchLastError);
    // All six places are configured and empty, so the receiver spoils the last error six times,
    // the last time after the final attempt; the loader must still leave 126 behind.
    InstallIn({});
    EXPECT_EQ(LoadSharedLibrary(kLibrary, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(LoggedLines().size(), static_cast<size_t>(PlaceCount));
}

TEST_F(LoaderMachine, LogCallbackIsSwappedAndCanBeRemoved) {
    // The setter hands back the call-back it replaces, here the one from SetUp.
    EXPECT_EQ(SetSharedLibraryLogCallback(nullptr), &RecordLine);
    InstallIn({});
    EXPECT_EQ(LoadSharedLibrary(kLibrary, nullptr, 0), nullptr);
    EXPECT_TRUE(LoggedLines().empty());
    // The null returned here shows that the removal lasted through the load.
    EXPECT_EQ(SetSharedLibraryLogCallback(RecordLine), nullptr);
}

// A null name is told apart from a library that was not found by its error code, in both forms.
TEST_F(LoaderMachine, MissingNameIsRefused) {
    EXPECT_EQ(LoadSharedLibrary(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(LoadSharedLibraryReg(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
