// The install step into a test's own machine: a fresh machine gets every file where the drivers
// look for it and the registry values that point there; a second run changes nothing; uninstall
// gives back the machine as it was, keeping what others added; a path that would leave the
// machine's root, a missing built file or something in the way that the installer did not add
// makes the run fail before it changes anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "InstallFolders.h"
#include "InstallManifest.h"
#include "Installer.h"
#include "InstallerMachine.h"
#include "files/LoadSharedLibrary.h"
#include "files/MakerFolder.h"
#include "files/MakerRegistryKeys.h"
#include "tovex/sti.h"

namespace {

using namespace tovex::installer;

// Calls the installer's functions inside the test process and judges them by the report they
// return, by the files and registry values found afterwards and by pictures of the machine. SetUp
// fills built_ with one short text file per entry of the install table, and StepsWith picks a
// report's items by outcome. Where pictures are compared, the order matters: prepare the machine,
// take the picture, run, compare, so that what was prepared counts as already there. Tests with
// several cases switch to a new root for each one, because files, registry values and the manifest
// would otherwise carry over.
const std::string kMaker = "C:\\Program Files\\Varkon Electronics";
const std::string kShared = kMaker + "\\Shared Files";
const std::string kDriverFile = kMaker + "\\Tovex\\Tovex.pxn";

// Where each built file belongs on the machine.
struct Placement {
    // The name in the build folder, which can differ from the installed one: "utility" is
    // installed as utility.exe.
    std::string built;
    std::string windowsPath;
};
// Written out in full instead of being derived from DefaultInstallTable(), so that a wrong folder
// or name in the table shows as a mismatch and is not checked against itself.
const std::vector<Placement> kPlacements = {
    {"Tovex.pxn", kDriverFile},
    {"QorVSTarsin.dll", kMaker + "\\Tovex\\QorVSTarsin.dll"},
    {"Wrex1.dll", "C:\\Windows\\System32\\Wrex1.dll"},
    {"qorpanel.dll", kShared + "\\qorpanel.dll"},
    {"qorchkap.dll", kShared + "\\qorchkap.dll"},
    {"qordlg.dll", kShared + "\\qordlg.dll"},
    {"Pradlet.dll", kShared + "\\Pradlet.dll"},
    {"Trellvane.dll", kShared + "\\Trellvane.dll"},
    {"qorinfolog.dll", kShared + "\\qorinfolog.dll"},
    {"qorlang.lst", kShared + "\\qorlang.lst"},
    {"utility", kShared + "\\utility.exe"},
    {"StillImageEvents.dll", "C:\\Windows\\System32\\StillImageEvents.dll"},
    {"KLDV3150.dll", kMaker + "\\Tovex\\KLDV3150.dll"},
    {"KLDV3150.dll.org", kMaker + "\\Tovex\\KLDV3150.dll.org"},
    {"Vellmon", kMaker + "\\Tovex\\Vellmon.exe"},
    {"Drabnel.dll", kMaker + "\\Tovex\\Drabnel.dll"},
    {"Pemblik", kMaker + "\\Tovex\\Pemblik.exe"},
    {"qorip.dll", kShared + "\\qorip.dll"},
    {"QorJpgDC.dll", kShared + "\\QorJpgDC.dll"},
    {"Skevrin.dll", kShared + "\\Skevrin.dll"},
    {"Pivolt.dll", kShared + "\\Pivolt.dll"},
    {"lumalib32.dll", kShared + "\\lumalib32.dll"},
    {"Tolmaric_Ex.dll", kShared + "\\Tolmaric_Ex.dll"},
    {"Orvand.dll", kShared + "\\Orvand.dll"},
    {"Vantrel.dll", kShared + "\\Vantrel.dll"},
    {"Glyphbits.dll", kShared + "\\Glyphbits.dll"},
};

// Inside the tests the plain name Install means this class, which is why the function is called as
// tovex::installer::Install throughout.
class Install : public InstallerMachine {
protected:
    void SetUp() override {
        InstallerMachine::SetUp();
        built_ = Outside("built");
        for (const InstalledFile& file : DefaultInstallTable().files) {
            // Each file's text holds its own name, so a file copied to another one's place is
            // noticed by its content. Text is enough as long as a test only copies the files; the
            // loader test below needs real libraries.
            WriteFile(built_ / file.builtName, "built " + file.builtName);
        }
    }

    // Keeps the order of the report's steps, on which the tests that compare the result with a
    // whole list depend.
    static std::vector<std::string> StepsWith(const InstallReport& report, Outcome outcome) {
        std::vector<std::string> items;
        for (const InstallStep& step : report.steps) {
            if (step.outcome == outcome) {
                items.push_back(step.item);
            }
        }
        return items;
    }

    static bool Lists(const std::vector<std::string>& items, const std::string& item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    }

    std::filesystem::path built_;
};

TEST_F(Install, AFreshMachineGetsEveryFileWhereTheDriversLookForIt) {
    const InstallReport report = tovex::installer::Install(built_);
    ASSERT_TRUE(report.Succeeded()) << report.error;
    // On a fresh machine nothing can be in place beforehand, so a step reported as up to date
    // would mean a file or value that was not really installed.
    EXPECT_TRUE(StepsWith(report, Outcome::UpToDate).empty());
    for (const Placement& placement : kPlacements) {
        SCOPED_TRACE(placement.windowsPath);
        EXPECT_EQ(ReadFile(Host(placement.windowsPath)), "built " + placement.built);
        EXPECT_TRUE(Lists(StepsWith(report, Outcome::Installed), "file " + placement.windowsPath));
    }
    // The folders as the class library finds them, and each shared library under its name.
    char folder[MAX_PATH] = {};
    // The folder comes back with a backslash at its end, hence the one added to each expected
    // path.
    ASSERT_EQ(GetMakerFolder(folder, sizeof folder, kMakerFolderKind, 0), ERROR_SUCCESS);
    EXPECT_EQ(std::string(folder), kMaker + "\\");
    ASSERT_EQ(GetMakerFolder(folder, sizeof folder, kSharedFilesFolderKind, 0), ERROR_SUCCESS);
    EXPECT_EQ(std::string(folder), kShared + "\\");
    for (const char* library :
         {"qorpanel.dll", "qorchkap.dll", "qordlg.dll", "Pradlet.dll", "Trellvane.dll",
          "qorinfolog.dll", "qorip.dll", "QorJpgDC.dll", "Skevrin.dll", "Pivolt.dll",
          "lumalib32.dll", "Tolmaric_Ex.dll", "Orvand.dll", "Vantrel.dll", "Glyphbits.dll"}) {
        // The value's name is the library's file name and its data the full path: "qorip.dll"
        // holds kShared followed by \qorip.dll.
        EXPECT_EQ(MachineText(kSharedFilesKey, library), kShared + "\\" + library);
    }
    EXPECT_EQ(InstalledDriverLibrary(), kDriverFile);
    // The scanner's still-image device names its device object's event library.
    EXPECT_EQ(MachineText(std::string(tovex::platform::kStillImageClassKey) + "\\0000\\DeviceData",
                          "QueryNotification"),
              "C:\\Windows\\System32\\StillImageEvents.dll");
}

// With the build's own files: the maker's library loader loads them from the shared folder.
TEST_F(Install, TheMakersLoaderFindsTheInstalledLibraries) {
    // The link /proc/self/exe leads to the running test program, so this is the folder that
    // program lies in. It is used instead of built_, whose text files could not be loaded.
    const std::filesystem::path buildFolder =
        std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const InstallReport report = tovex::installer::Install(buildFolder);
    ASSERT_TRUE(report.Succeeded()) << report.error;
    for (const char* library :
         {"qorpanel.dll", "qorchkap.dll", "qordlg.dll", "Pradlet.dll", "Trellvane.dll",
          "qorinfolog.dll", "qorip.dll", "QorJpgDC.dll", "Skevrin.dll", "Pivolt.dll",
          "lumalib32.dll", "Tolmaric_Ex.dll", "Orvand.dll", "Vantrel.dll", "Glyphbits.dll"}) {
        SCOPED_TRACE(library);
        HMODULE module = LoadSharedLibraryReg(library, nullptr, 0);
        ASSERT_NE(module, nullptr);
        char path[MAX_PATH] = {};
        GetModuleFileNameA(module, path, sizeof path);
        // A load that succeeds is not enough, since a library of the same name could come from
        // another folder; the module's own path tells which file it was. Case is ignored, as
        // Windows paths do.
        EXPECT_STRCASEEQ(path, (kShared + "\\" + library).c_str());
        // Gives back the reference taken by the load, so that libraries do not pile up over the
        // loop.
        FreeLibrary(module);
    }
}

// The folders come from the machine: from the maker's keys when an earlier installation recorded
// them (kept as recorded), else below Program Files; the Windows and system folders are the
// machine's. One file per folder kind shows where each lands.
TEST_F(Install, EachFolderIsFoundWhereTheDriversLookForIt) {
    // A table of five files, one per folder kind, in place of the default one. The driver must be
    // named in driverLibrary as well as listed among the files, because the driver path read back
    // at the end of each case is checked against it.
    InstallTable everyFolder;
    everyFolder.driverLibrary = "Tovex.pxn";
    // The first entry spells out std::pair so that the list's type can be deduced; the braces
    // after it follow that type.
    for (const auto& [folder, name] : {std::pair{InstallFolder::Maker, "qorlang.lst"},
                                       {InstallFolder::Driver, "Tovex.pxn"},
                                       {InstallFolder::SharedFiles, "qorpanel.dll"},
                                       {InstallFolder::Windows, "qorchkap.dll"},
                                       {InstallFolder::System, "Wrex1.dll"}}) {
        everyFolder.files.push_back({name, folder, name});
    }
    // The registry values are the default table's, since the checks below read the folders and the
    // panel library back from them.
    everyFolder.values = DefaultInstallTable().values;
    struct Case {
        const char* recordedMaker;   // null: none recorded
        const char* recordedShared;  // null: none recorded
        std::string maker;
        std::string shared;
    };
    // The second row records the maker folder with a backslash at its end and no shared folder:
    // the paths built from it must hold a single backslash, giving D:\Vendor\Shared Files. In the
    // third row both are recorded, so the shared folder need not lie below the maker's.
    const Case cases[] = {
        {nullptr, nullptr, kMaker, kShared},
        {"D:\\Vendor\\", nullptr, "D:\\Vendor", "D:\\Vendor\\Shared Files"},
        {"D:\\Vendor", "E:\\Common", "D:\\Vendor", "E:\\Common"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.recordedMaker ? entry.recordedMaker : "nothing recorded");
        // Colons and backslashes are ordinary characters in a host folder name, so each pair of
        // paths names a single folder, and each case starts on a machine without records.
        tovex::platform::SetRootFolder(Outside("root " + entry.maker + " " + entry.shared));
        // A null leaves the value absent, which is not the same as recording an empty text.
        if (entry.recordedMaker != nullptr) {
            SetMachineText(kMakerKey, nullptr, entry.recordedMaker);
        }
        if (entry.recordedShared != nullptr) {
            SetMachineText(kSharedFilesKey, nullptr, entry.recordedShared);
        }

        const InstallReport report = tovex::installer::Install(built_, everyFolder);
        ASSERT_TRUE(report.Succeeded()) << report.error;
        for (const auto& [name, windowsPath] :
             {std::pair{"qorlang.lst", entry.maker + "\\qorlang.lst"},
              {"Tovex.pxn", entry.maker + "\\Tovex\\Tovex.pxn"},
              {"qorpanel.dll", entry.shared + "\\qorpanel.dll"},
              {"qorchkap.dll", std::string("C:\\Windows\\qorchkap.dll")},
              {"Wrex1.dll", std::string("C:\\Windows\\System32\\Wrex1.dll")}}) {
            EXPECT_EQ(ReadFile(Host(windowsPath)), std::string("built ") + name) << windowsPath;
        }
        // A recorded folder must keep its exact spelling, so the second case expects "D:\Vendor\"
        // with its last backslash although the files went to D:\Vendor. With nothing recorded, the
        // installer writes the folder it chose.
        EXPECT_EQ(MachineText(kMakerKey, nullptr),
                  entry.recordedMaker ? entry.recordedMaker : entry.maker);
        EXPECT_EQ(MachineText(kSharedFilesKey, nullptr), entry.shared);
        EXPECT_EQ(MachineText(kSharedFilesKey, "qorpanel.dll"), entry.shared + "\\qorpanel.dll");
        EXPECT_EQ(InstalledDriverLibrary(), entry.maker + "\\Tovex\\Tovex.pxn");
    }
}

TEST_F(Install, ASecondRunChangesNothing) {
    ASSERT_TRUE(tovex::installer::Install(built_).Succeeded());
    const MachinePicture before = Picture();
    // Writing the same bytes again would leave every file's content equal; the write times show
    // that the files were not touched.
    std::vector<std::filesystem::file_time_type> writeTimes;
    for (const Placement& placement : kPlacements) {
        writeTimes.push_back(std::filesystem::last_write_time(Host(placement.windowsPath)));
    }

    const InstallReport again = tovex::installer::Install(built_);
    ASSERT_TRUE(again.Succeeded()) << again.error;
    EXPECT_FALSE(again.Changed());
    EXPECT_EQ(StepsWith(again, Outcome::UpToDate).size(), again.steps.size());
    // One step is reported per file and per value, so something already in place is still listed
    // and not silently passed over.
    EXPECT_EQ(again.steps.size(),
              DefaultInstallTable().files.size() + DefaultInstallTable().values.size());
    EXPECT_EQ(Picture(), before);
    for (size_t index = 0; index < kPlacements.size(); ++index) {
        EXPECT_EQ(std::filesystem::last_write_time(Host(kPlacements[index].windowsPath)),
                  writeTimes[index])
            << kPlacements[index].windowsPath;
    }
}

TEST_F(Install, ARebuiltFileIsInstalledAgainAndOnlyIt) {
    ASSERT_TRUE(tovex::installer::Install(built_).Succeeded());
    // Changes the source only. The installed copy is now out of date, but it is the installer's
    // own, so it is replaced, unlike the foreign files in
    // WhatTheInstallerDidNotAddIsNeverOverwritten.
    WriteFile(built_ / "Tovex.pxn", "rebuilt Tovex.pxn");

    const InstallReport again = tovex::installer::Install(built_);
    ASSERT_TRUE(again.Succeeded()) << again.error;
    // Compares the whole list, so a second file or a value written again would fail the test.
    EXPECT_EQ(StepsWith(again, Outcome::Installed),
              std::vector<std::string>{"file " + kDriverFile});
    EXPECT_EQ(ReadFile(Host(kDriverFile)), "rebuilt Tovex.pxn");
}

// Whatever the machine held before, installing and uninstalling gives it back as it was: what
// the installer found already there (a maker key of another driver, a library in the shared
// folder, an identical run-time module) is used or left, never removed.
TEST_F(Install, UninstallGivesBackTheMachineAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
    };
    // In the second case Wrex1.dll already holds the very bytes the build has. The install accepts
    // it, and the uninstall must leave it, because the installer did not put it there.
    const Case cases[] = {
        {"fresh machine", [] { Host("C:\\Windows"); }},
        {"another driver of the maker installed",
         [] {
             SetMachineText(kMakerKey, nullptr, kMaker);
             SetMachineText(std::string(kMakerKey) + "\\Other", "Version", "2");
             SetMachineText(kSharedFilesKey, "other.dll", kShared + "\\other.dll");
             WriteFile(Host(kShared + "\\other.dll"), "another library");
             WriteFile(Host("C:\\Windows\\System32\\Wrex1.dll"), "built Wrex1.dll");
         }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        tovex::platform::SetRootFolder(Outside(std::string("root ") + entry.name));
        entry.prepare();
        const MachinePicture before = Picture();

        const InstallReport installed = tovex::installer::Install(built_);
        ASSERT_TRUE(installed.Succeeded()) << installed.error;
        EXPECT_EQ(ReadFile(Host(kDriverFile)), "built Tovex.pxn");
        const InstallReport removed = Uninstall();
        ASSERT_TRUE(removed.Succeeded()) << removed.error;
        // Kept is for things the installer added but could not take away. The other driver's files
        // and keys were there first, so leaving them is not reported.
        EXPECT_TRUE(StepsWith(removed, Outcome::Kept).empty());

        EXPECT_EQ(Picture(), before);
        EXPECT_FALSE(std::filesystem::exists(InstallManifest::Location()));
        // With the manifest gone, a further uninstall has nothing to go by: it succeeds with an
        // empty report and is not an error.
        const InstallReport nothingLeft = Uninstall();
        EXPECT_TRUE(nothingLeft.Succeeded());
        EXPECT_TRUE(nothingLeft.steps.empty());
    }
}

TEST_F(Install, WhatOthersAddAfterwardsSurvivesUninstall) {
    ASSERT_TRUE(tovex::installer::Install(built_).Succeeded());
    // Both additions go inside things the installer made, a folder and a registry key, which can
    // then no longer be removed because they are not empty.
    WriteFile(Host(kMaker + "\\Tovex\\version.ini"), "[Version]\r\n");
    SetMachineText(std::string(kMakerKey) + "\\TovexStatus", "Note", "kept");

    const InstallReport removed = Uninstall();
    ASSERT_TRUE(removed.Succeeded()) << removed.error;
    // Listed from the inside out, keys before folders. The maker's key stays because of
    // TovexStatus, and SOFTWARE because it holds the maker's key; likewise the Tovex folder stays
    // for version.ini and the maker folder for Tovex.
    EXPECT_EQ(StepsWith(removed, Outcome::Kept),
              (std::vector<std::string>{"key HKEY_LOCAL_MACHINE\\" + std::string(kMakerKey),
                                        "key HKEY_LOCAL_MACHINE\\SOFTWARE",
                                        "folder " + kMaker + "\\Tovex", "folder " + kMaker}));
    EXPECT_EQ(ReadFile(Host(kMaker + "\\Tovex\\version.ini")), "[Version]\r\n");
    EXPECT_EQ(MachineText(std::string(kMakerKey) + "\\TovexStatus", "Note"), "kept");
    for (const Placement& placement : kPlacements) {
        EXPECT_FALSE(std::filesystem::exists(Host(placement.windowsPath))) << placement.windowsPath;
    }
    EXPECT_EQ(MachineText(kMakerKey, nullptr), "<none>");
    EXPECT_EQ(MachineText(kSharedFilesKey, "qorpanel.dll"), "<none>");
    EXPECT_FALSE(std::filesystem::exists(InstallManifest::Location()));
}

// Each way out of the root is refused, and the run changes nothing, inside or outside.
TEST_F(Install, APathThatWouldLeaveTheRootIsRefused) {
    // One folder serves all cases and must still be empty after each of them.
    const std::filesystem::path outside = Outside("outside");
    InstallTable escaping = DefaultInstallTable();
    // Two steps up from the shared folder would end in C:\Program Files, still on the machine's
    // drive, so this entry is refused for having folder steps in its file name, wherever they
    // lead.
    escaping.files.push_back({"Tovex.pxn", InstallFolder::SharedFiles, "..\\..\\Tovex.pxn"});
    struct Case {
        const char* name;
        std::function<void()> prepare;
        // A pointer, so that the cases can share the default table and only the last one uses the
        // extended copy; both outlive the loop.
        const InstallTable* table;
        std::string refused;  // found in the error
    };
    // The first two cases put the bad path in the registry, the third in the file system and the
    // fourth in the table. In the third, the path reads as an ordinary one below the maker folder;
    // only following the link shows that it leaves the root.
    const Case cases[] = {
        {"maker folder on the host's drive",
         [&] { SetMachineText(kMakerKey, nullptr, tovex::platform::WindowsPath(outside)); },
         &DefaultInstallTable(), tovex::platform::WindowsPath(outside)},
        {"maker folder above the drive's root",
         [] { SetMachineText(kMakerKey, nullptr, "C:\\..\\..\\outside"); }, &DefaultInstallTable(),
         "C:\\..\\..\\outside"},
        {"shared folder through a link",
         [&] {
             std::filesystem::create_directories(Host(kMaker));
             std::filesystem::create_directory_symlink(outside, Host(kMaker) / "Shared Files");
         },
         &DefaultInstallTable(), kShared},
        {"file name with a folder", [] {}, &escaping, "..\\..\\Tovex.pxn"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        tovex::platform::SetRootFolder(Outside(std::string("root ") + entry.name));
        Host("C:\\Windows");
        entry.prepare();
        const MachinePicture before = Picture();

        const InstallReport report = tovex::installer::Install(built_, *entry.table);
        EXPECT_FALSE(report.Succeeded());
        EXPECT_NE(report.error.find(entry.refused), std::string::npos) << report.error;
        // An empty list of steps shows that the paths were checked before the first file was
        // copied, not as each one's turn came.
        EXPECT_TRUE(report.steps.empty());
        EXPECT_EQ(Picture(), before);
        EXPECT_TRUE(std::filesystem::is_empty(outside));
    }
}

TEST_F(Install, AMissingBuiltFileFailsAndInstallsNothing) {
    // Two files are removed, and both must be named in the one error, so the check has to go on
    // past the first missing file.
    std::filesystem::remove(built_ / "Tovex.pxn");
    std::filesystem::remove(built_ / "qorlang.lst");
    Host("C:\\Windows");
    const MachinePicture before = Picture();

    const InstallReport report = tovex::installer::Install(built_);
    EXPECT_FALSE(report.Succeeded());
    for (const char* missing : {"Tovex.pxn", "qorlang.lst"}) {
        EXPECT_NE(report.error.find((built_ / missing).string() + " is missing"), std::string::npos)
            << report.error;
    }
    EXPECT_TRUE(report.steps.empty());
    EXPECT_EQ(Picture(), before);
}

// A file or value in the installer's way that it did not put there stays as it is, and the run
// fails rather than installing a part.
TEST_F(Install, WhatTheInstallerDidNotAddIsNeverOverwritten) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string named;  // found in the error
    };
    // The first case differs from the identical run-time module in the uninstall test by its
    // content alone: equal bytes are accepted, other bytes stop the run. The second has a folder
    // at the driver's path, where there is no content to compare.
    const Case cases[] = {
        {"another run-time module",
         [] { WriteFile(Host("C:\\Windows\\System32\\Wrex1.dll"), "another module"); },
         "C:\\Windows\\System32\\Wrex1.dll differs"},
        {"a folder where the driver goes",
         [] { std::filesystem::create_directories(Host(kDriverFile)); }, kDriverFile},
        {"another panel library registered",
         [] { SetMachineText(kSharedFilesKey, "qorpanel.dll", "C:\\Elsewhere\\qorpanel.dll"); },
         "[qorpanel.dll] holds another value"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        tovex::platform::SetRootFolder(Outside(std::string("root ") + entry.name));
        Host("C:\\Windows");
        entry.prepare();
        const MachinePicture before = Picture();

        const InstallReport report = tovex::installer::Install(built_);
        EXPECT_FALSE(report.Succeeded());
        EXPECT_NE(report.error.find(entry.named), std::string::npos) << report.error;
        // No step is reported, although the other files and values were free to install: one
        // conflict holds back the whole run.
        EXPECT_TRUE(report.steps.empty());
        EXPECT_EQ(Picture(), before);
    }
}

// A manifest that cannot be understood is not guessed at: nothing is removed.
TEST_F(Install, ADamagedManifestRemovesNothing) {
    ASSERT_TRUE(tovex::installer::Install(built_).Succeeded());
    // Adds a line that says "file" and nothing more. The entries before it are still whole, so a
    // reader acting line by line would already have removed them when it got here; the manifest
    // has to be read to its end first. The stream is a temporary and closes with the statement, so
    // the line is on disk before Uninstall reads it.
    std::ofstream(InstallManifest::Location(), std::ios::app) << "file\n";
    // Taken after the damage, so that the added line is part of the state that must not change.
    const MachinePicture before = Picture();

    const InstallReport report = Uninstall();
    EXPECT_FALSE(report.Succeeded());
    EXPECT_NE(report.error.find("damaged"), std::string::npos) << report.error;
    EXPECT_EQ(Picture(), before);
}

}  // namespace
