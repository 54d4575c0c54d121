// The shared test support: a test's machine is its own while it lives, takes with it what the
// test's objects write as they end, and gives back the environment it changed; built files land
// where they are installed; helper processes answer, end and are killed, and every wait for
// them is bounded; live objects are counted through copies; parameter names are words.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/BuildFolder.h"
#include "support/HelperProcess.h"
#include "support/Installation.h"
#include "support/LiveCount.h"
#include "support/ParameterNames.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "tovex/root.h"
#include "windows.h"

namespace {

using namespace tovex::test;

// Keeps an unset variable (nullopt) apart from one set to empty text, and copies the value out,
// since a later setenv or unsetenv may invalidate the pointer getenv gave.
std::optional<std::string> Environment(const char* name) {
    const char* value = ::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(TemporaryMachine, IsTheMachineInUseUntilItGoesWithEverythingInIt) {
    ::setenv("TOVEX_SUPPORT_KEPT", "before", 1);
    ::unsetenv("TOVEX_SUPPORT_NEW");
    // Declared outside the block so that the path can still be checked once the machine is gone.
    std::filesystem::path folder;
    {
        TemporaryMachine machine;
        folder = machine.Folder();
        EXPECT_EQ(tovex::platform::RootFolder(), machine.RootFolder());
        EXPECT_EQ(tovex::platform::RuntimeFolder(), machine.RuntimeFolder());
        EXPECT_EQ(Environment("TOVEX_ROOT"), machine.RootFolder().string());
        EXPECT_EQ(Environment("TOVEX_RUNTIME_DIR"), machine.RuntimeFolder().string());
        EXPECT_TRUE(std::filesystem::is_empty(machine.Scratch()));
        const auto windows = TemporaryMachine::MachineFolder("C:\\Windows\\Fonts");
        EXPECT_TRUE(std::filesystem::is_directory(windows));
        // A drive letter maps to a folder under the root, so C:\Windows\Fonts is
        // root/drive_c/Windows/Fonts.
        EXPECT_EQ(windows, machine.RootFolder() / "drive_c" / "Windows" / "Fonts");

        machine.SetEnvironment("TOVEX_SUPPORT_KEPT", "during");
        // Only the first change of a name saves its old value. If this second one saved too,
        // "during" would come back at the end instead of "before".
        machine.SetEnvironment("TOVEX_SUPPORT_KEPT", "later");
        // This name was unset, so nullopt is saved for it and the machine's end unsets it rather
        // than leaving it empty.
        machine.SetEnvironment("TOVEX_SUPPORT_NEW", "during");
        EXPECT_EQ(Environment("TOVEX_SUPPORT_KEPT"), "later");
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(Environment("TOVEX_SUPPORT_KEPT"), "before");
    EXPECT_EQ(Environment("TOVEX_SUPPORT_NEW"), std::nullopt);
    ::unsetenv("TOVEX_SUPPORT_KEPT");
}

// A fixture member that writes to the machine as it ends, as drivers and tags do.
struct WritesAsItEnds {
    ~WritesAsItEnds() { WritePrivateProfileStringA("Last", "Word", "late", "late.ini"); }
};

// Opens up the fixture's protected steps so that a test can drive it by hand. The writer is a
// member of the derived class, so it is destroyed before the machine held in the base.
class FixtureWithLateWriter : public MachineTest {
public:
    using MachineTest::Folder;
    using MachineTest::SetUp;
    using MachineTest::TearDown;
    // Pure virtual in the test base class; without a body the fixture could not be created as a
    // plain object.
    void TestBody() override {}
    WritesAsItEnds writer;
};

TEST(MachineTest, WhatTheFixturesObjectsWriteAsTheyEndGoesWithTheMachine) {
    std::filesystem::path folder;
    {
        FixtureWithLateWriter fixture;
        // The framework does not run this fixture, so nothing else makes its machine; Folder()
        // must not be called before this.
        fixture.SetUp();
        folder = fixture.Folder();
        EXPECT_TRUE(std::filesystem::exists(folder));
        // TearDown leaves the machine in place. It goes at the closing brace, after the writer's
        // destructor has written its file.
        fixture.TearDown();
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

class Installing : public MachineTest {};

TEST_F(Installing, PutsABuiltFileAtItsWindowsPath) {
    ASSERT_TRUE(InstallBuilt("support_tests", "C:\\Program Files\\Tools\\copy.exe"));
    const auto installed = tovex::platform::HostPath("C:\\Program Files\\Tools\\copy.exe");
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(std::filesystem::file_size(*installed),
              std::filesystem::file_size(BuildFolder() / "support_tests"));
    // Installed again, the copy is replaced.
    EXPECT_TRUE(InstallBuilt("support_tests", "C:\\Program Files\\Tools\\copy.exe"));
}

TEST_F(Installing, ReportsWhatCannotBeInstalled) {
    struct Case {
        const char* built;
        const char* windowsPath;
        const char* failure;
    };
    const Case cases[] = {
        {"no_such_program", "C:\\Tools\\copy.exe", "cannot install no_such_program"},
        {"support_tests", "\\\\server\\share\\copy.exe", "is no place on the machine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowsPath);
        // Starts as true so that the check below proves the call itself gave false.
        bool installed = true;
        // Passes only if the call reports exactly one non-fatal failure containing the given text;
        // that failure is caught here and does not fail this test.
        EXPECT_NONFATAL_FAILURE(installed = InstallBuilt(c.built, c.windowsPath), c.failure);
        EXPECT_FALSE(installed);
    }
}

class Helpers : public MachineTest {};

TEST_F(Helpers, AHelperAnswersAndEndsWhenItsInputEnds) {
    // After its two lines the shell sits in cat until its input ends, so the exit with 3 depends
    // on CloseInput below.
    HelperProcess helper("/bin/sh", {"-c", "echo \"$TOVEX_ROOT\"; echo second; cat; exit 3"});
    ASSERT_TRUE(helper.Started());
    EXPECT_EQ(helper.ReadLine(), RootFolder().string()) << "it shares the test's machine";
    EXPECT_EQ(helper.ReadLine(), "second");
    helper.CloseInput();
    EXPECT_EQ(helper.ReadLine(), "") << "its output ends with it";
    EXPECT_EQ(helper.Wait(), 3);
    EXPECT_EQ(helper.Wait(), 3) << "asked again";
}

TEST_F(Helpers, AKilledHelperEndsWithoutAnExitStatus) {
    // With exec, sleep takes over the shell's process, so the kill reaches it directly and no
    // child is left holding the output open.
    HelperProcess helper("/bin/sh", {"-c", "echo ready; exec sleep 1000"});
    ASSERT_EQ(helper.ReadLine(), "ready");
    const auto start = std::chrono::steady_clock::now();
    helper.Kill();
    EXPECT_EQ(helper.Wait(), -1);
    // The sleep lasts 1000 seconds, so an early return shows that the kill ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHelperPatience);
}

TEST_F(Helpers, AProgramThatCannotStartIsNoHelper) {
    HelperProcess helper("no_such_helper", {});
    EXPECT_FALSE(helper.Started());
    EXPECT_EQ(helper.ReadLine(), "");
    EXPECT_EQ(helper.Wait(), -1);
}

TEST_F(Helpers, AProgramRunToItsEndGivesItsOutputErrorsAndExitCode) {
    // The cat returns at once only if the input is already at its end; otherwise "more" would not
    // be printed.
    const ProgramRun run =
        RunProgram("/bin/sh", {"-c", "echo out; echo err >&2; cat; echo more; exit 5"});
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.output, "out\nmore\n") << "its input is empty";
    EXPECT_EQ(run.errors, "err\n");
}

TEST_F(Helpers, AProgramThatOutlastsItsPatienceIsKilled) {
    const auto start = std::chrono::steady_clock::now();
    // The patience leaves the shell time to start and write its line on a busy machine; the
    // program then outlasts it by far.
    const ProgramRun run =
        RunProgram("/bin/sh", {"-c", "echo started; exec sleep 1000"}, std::chrono::seconds(3));
    EXPECT_EQ(run.exitCode, -1);
    // What was written before the kill is still handed back.
    EXPECT_EQ(run.output, "started\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kHelperPatience);
}

struct Counted : LiveCount<Counted> {};

TEST(LiveCount, CountsEveryObjectAliveCopiesIncluded) {
    // The count is shared by all objects of the type, so it is set to zero before counting.
    Counted::ResetCount();
    {
        Counted first;
        // Three copies plus the original make 4; pop_back leaves 3, and the heap copy brings it to
        // 4 again.
        std::vector<Counted> copies(3, first);
        EXPECT_EQ(Counted::Live(), 4);
        copies.pop_back();
        EXPECT_EQ(Counted::Live(), 3);
        auto* kept = new Counted(first);
        EXPECT_EQ(Counted::Live(), 4);
        delete kept;
    }
    EXPECT_EQ(Counted::Live(), 0);
}

}  // namespace

TEST(ParameterNames, AreTheCasesWordsInLettersDigitsAndUnderscores) {
    struct Case {
        const char* words;
        const char* name;
    };
    // A run of other characters becomes one underscore, and runs at the ends are dropped: "  0411
    // / 0011 " gives 0411_0011. When nothing remains the name is "unnamed", as a test name cannot
    // be empty.
    const Case cases[] = {
        {"own keys, maker", "own_keys_maker"},
        {"qorpanel_minimal.dll", "qorpanel_minimal_dll"},
        {"  0411 / 0011 ", "0411_0011"},
        {"", "unnamed"},
        {"--", "unnamed"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(tovex::test::ParameterName(entry.words), entry.name) << entry.words;
    }
}
