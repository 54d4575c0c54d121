// tovexinstall run as a user runs it, and tovexscan on what it installed: the program's report
// line by line, its exit codes, and the driver tovexscan loads from the installation by default.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "InstallManifest.h"
#include "InstallerMachine.h"

namespace {

// Runs the installer and the scanner as child processes through the shell and judges them by exit
// code, printed lines, error text and pictures of the machine taken before and after. Installer()
// and Scanner() only choose the program; RunProgram() does the work and hands back a ProgramRun.
// Its two output files have fixed names in the scratch folder and are overwritten by the next run,
// so a ProgramRun holds their text rather than their paths and earlier runs stay comparable with
// later ones.
const std::string kDriverFile = "C:\\Program Files\\Varkon Electronics\\Tovex\\Tovex.pxn";

struct ProgramRun {
    // Stays -1 when there is no exit status to read, a value that cannot be mistaken for one,
    // since those run from 0 to 255.
    int exitCode = -1;
    std::vector<std::string> lines;  // standard output
    std::string errors;
};

class InstallProgram : public InstallerMachine {
protected:
    static std::filesystem::path BuildFolder() {
        return std::filesystem::path(TOVEXINSTALL_PROGRAM).parent_path();
    }

    // The program and the paths are quoted here because they may hold spaces. The arguments go in
    // as they are, so that one string can carry several words; a caller quotes a path or a name
    // with spaces itself, as in --model 'Varkon Tovex'.
    ProgramRun RunProgram(const std::string& program, const std::string& arguments) {
        const std::filesystem::path output = Scratch() / "output.txt";
        const std::filesystem::path errors = Scratch() / "errors.txt";
        const std::string command = "cd '" + Scratch().string() + "' && '" + program + "' " +
                                    arguments + " >'" + output.string() + "' 2>'" +
                                    errors.string() + "'";
        const int status = std::system(command.c_str());
        ProgramRun run;
        // std::system gives a wait status, not the exit code: on Linux an exit with 1 arrives as
        // 256, and WEXITSTATUS turns it back into 1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::istringstream lines(ReadFile(output));
        // getline drops the line ends and adds no empty line after the last one, so lines.back()
        // is the last line printed and a silent run leaves the list empty.
        for (std::string line; std::getline(lines, line);) {
            run.lines.push_back(line);
        }
        run.errors = ReadFile(errors);
        return run;
    }

    ProgramRun Installer(const std::string& arguments = "") {
        return RunProgram(TOVEXINSTALL_PROGRAM, arguments);
    }
    ProgramRun Scanner(const std::string& arguments) {
        return RunProgram(TOVEXSCAN_PROGRAM, arguments);
    }

    // Compares whole lines, so the spaces that pad the outcome column count: "installed" is
    // followed by three, "removed" by five.
    static bool Lists(const ProgramRun& run, const std::string& line) {
        return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
    }
};

TEST_F(InstallProgram, InstallsOnceThenFindsNothingToDoAndUninstallsExactly) {
    // Called for its effect on the machine, the path it returns being unused. It comes before the
    // picture so that whatever it sets up belongs to the state that uninstalling must restore.
    Host("C:\\Windows");
    const MachinePicture before = Picture();

    const ProgramRun first = Installer();
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_TRUE(Lists(first, "installed   file " + kDriverFile));
    EXPECT_TRUE(Lists(first, "installed   file C:\\Windows\\System32\\Wrex1.dll"));
    EXPECT_TRUE(Lists(first,
                      "installed   value HKEY_LOCAL_MACHINE\\SOFTWARE\\Varkon Electronics Inc. "
                      "[(default)] = C:\\Program Files\\Varkon Electronics"));
    // No --from was given, so this also shows that the installer takes the built files from the
    // folder it lies in.
    EXPECT_EQ(ReadFile(Host(kDriverFile)), ReadFile(BuildFolder() / "Tovex.pxn"));

    const ProgramRun second = Installer();
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    // Both the loop and back() below need at least one line.
    ASSERT_FALSE(second.lines.empty());
    // Goes through all lines but the last, which is the summary. Writing index + 1 on the left
    // avoids size() - 1, which would wrap around for an empty list. rfind with position 0 can
    // match at the start only, so it tests for a prefix.
    for (size_t index = 0; index + 1 < second.lines.size(); ++index) {
        EXPECT_EQ(second.lines[index].rfind("up to date  ", 0), 0u) << second.lines[index];
    }
    EXPECT_EQ(second.lines.back(),
              "tovexinstall: nothing changed in " + tovex::platform::RootFolder().string());

    const ProgramRun removed = Installer("--uninstall");
    ASSERT_EQ(removed.exitCode, 0) << removed.errors;
    EXPECT_TRUE(Lists(removed, "removed     file " + kDriverFile));
    EXPECT_EQ(Picture(), before);
}

// By default tovexscan loads the driver the installation names, even when another lies beside
// the program; --driver still names one (a bare name: the one beside the program).
TEST_F(InstallProgram, TovexscanLoadsTheInstalledDriver) {
    // Holds the files the installer asks for, with a library that is no driver under the driver's
    // name. The install therefore succeeds, and the fault shows only when the scanner loads the
    // file.
    const std::filesystem::path notADriver = Outside("not a driver");
    for (const char* file :
         {"Wrex1.dll",        "qorpanel.dll",  "qorchkap.dll",         "qordlg.dll",
          "Pradlet.dll",      "Trellvane.dll", "qorinfolog.dll",       "qorlang.lst",
          "utility",          "QorVOBUSB.dll", "StillImageEvents.dll", "KLDV3150.dll",
          "KLDV3150.dll.org", "Vellmon",       "Drabnel.dll",          "Pemblik",
          "QorVSTarsin.dll",  "qorip.dll",     "QorJpgDC.dll",         "Skevrin.dll",
          "Pivolt.dll",       "lumalib32.dll", "Tolmaric_Ex.dll",      "Orvand.dll",
          "Vantrel.dll",      "Glyphbits.dll"}) {
        std::filesystem::copy_file(BuildFolder() / file, notADriver / file);
    }
    std::filesystem::copy_file(BuildFolder() / "qorchkap.dll", notADriver / "Tovex.pxn");
    ASSERT_EQ(Installer("--from '" + notADriver.string() + "'").exitCode, 0);

    // The error must name the installed path: a scanner that had picked up a driver beside itself
    // would not print it.
    const ProgramRun refused = Scanner("--model TestScanner get XResolution");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find(kDriverFile + " is not an ISIS driver"), std::string::npos)
        << refused.errors;
    // The unusable driver is still installed at this point, so success here means that --driver
    // bypasses it.
    const ProgramRun named =
        Scanner("--driver TestScanner.pxn --model TestScanner get XResolution");
    EXPECT_EQ(named.exitCode, 0) << named.errors;

    // Installs the build's own files over the first set. The driver differs from the one in place,
    // but the installer put that one there itself and so may replace it.
    ASSERT_EQ(Installer().exitCode, 0);
    const ProgramRun installed =
        Scanner("--model 'Varkon Tovex' --connection None get XResolution");
    ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    ASSERT_EQ(installed.lines.size(), 1u);
    EXPECT_NE(installed.lines[0].find("XResolution"), std::string::npos) << installed.lines[0];
}

TEST_F(InstallProgram, AMissingBuiltFileFailsWithNothingInstalled) {
    // Lacks Tovex.pxn and nothing else the installer asks for, so the error can only be about that
    // file.
    const std::filesystem::path incomplete = Outside("incomplete");
    for (const char* file :
         {"Wrex1.dll",        "qorpanel.dll",  "qorchkap.dll",         "qordlg.dll",
          "Pradlet.dll",      "Trellvane.dll", "qorinfolog.dll",       "qorlang.lst",
          "utility",          "QorVOBUSB.dll", "StillImageEvents.dll", "KLDV3150.dll",
          "KLDV3150.dll.org", "Vellmon",       "Drabnel.dll",          "Pemblik",
          "QorVSTarsin.dll",  "qorip.dll",     "QorJpgDC.dll",         "Skevrin.dll",
          "Pivolt.dll",       "lumalib32.dll", "Tolmaric_Ex.dll",      "Orvand.dll",
          "Vantrel.dll",      "Glyphbits.dll"}) {
        std::filesystem::copy_file(BuildFolder() / file, incomplete / file);
    }
    Host("C:\\Windows");
    const MachinePicture before = Picture();

    const ProgramRun run = Installer("--from '" + incomplete.string() + "'");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find((incomplete / "Tovex.pxn").string() + " is missing"),
              std::string::npos)
        << run.errors;
    // No step was printed, so the run stopped before its first one rather than undoing some
    // afterwards.
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(Picture(), before);
}

TEST_F(InstallProgram, AnUnknownOptionIsAUsageError) {
    const ProgramRun run = Installer("--everywhere");
    // Code 2 marks a wrong command line, while 1 is a run that failed. Without a manifest, no
    // installation was recorded.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find("unknown option --everywhere"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(tovex::installer::InstallManifest::Location()));
}

// A machine folder that cannot be one ends the run with one line naming it and the cause, not
// an abort.
TEST_F(InstallProgram, AMachineFolderThatCannotBeUsedGivesOneLine) {
    const std::filesystem::path file = Scratch() / "not-a-folder";
    { std::ofstream(file) << "x"; }
    // A machine whose drive C: cannot hold folders (a file in its place), as a root without
    // room or rights would be.
    const std::filesystem::path blocked = Scratch() / "blocked";
    std::filesystem::create_directories(blocked);
    { std::ofstream(blocked / "drive_c") << "x"; }
    // The three roots fail at different depths: the root is itself a file, the root would have to
    // be made below a file, and the root is a good folder whose drive_c is a file.
    const struct {
        std::filesystem::path root;
        std::string message;
    } cases[] = {
        {file,
         "tovexinstall: the machine folder " + file.string() + " (TOVEX_ROOT) is not a folder\n"},
        {file / "machine", "tovexinstall: cannot make the machine folder " +
                               (file / "machine").string() + " (TOVEX_ROOT): Not a directory\n"},
        {blocked,
         "tovexinstall: cannot make or find the machine's Program Files folder: The "
         "system cannot find the path specified. (is the machine folder, TOVEX_ROOT, "
         "writable?)\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.root);
        // Running env as the program sets TOVEX_ROOT for the child alone and leaves the test's own
        // environment as it was. The name stays outside the quotes, since the shell passes
        // TOVEX_ROOT='...' on as one argument to env.
        const ProgramRun run = RunProgram(
            "env", "TOVEX_ROOT='" + test.root.string() + "' '" + TOVEXINSTALL_PROGRAM + "'");
        EXPECT_EQ(run.exitCode, 1);
        // Compares the whole error output, so a second line or an abort message would fail the
        // test too.
        EXPECT_EQ(run.errors, test.message);
        EXPECT_TRUE(run.lines.empty());
    }
}

}  // namespace
