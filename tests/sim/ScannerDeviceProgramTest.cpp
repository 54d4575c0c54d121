// The simulated scanner's program as a user runs it: --help describes every option, a bad
// command line names the option, and a failure to start is one line and exit code 1, never an
// abort.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

using Outcome = tovex::test::ProgramRun;

class ScannerDeviceProgram : public tovex::test::MachineTest {};

TEST_F(ScannerDeviceProgram, HelpDescribesEveryOption) {
    const Outcome outcome = tovex::test::RunProgram("ScannerDevice", {"--help"});
    EXPECT_EQ(outcome.exitCode, 0);
    for (const char* option :
         {"--port N", "--sheets N", "--full-speed", "--display-png FILE", "--commands", "--help"}) {
        EXPECT_NE(outcome.output.find(option), std::string::npos) << option;
    }
}

TEST_F(ScannerDeviceProgram, ABadCommandLineNamesTheOption) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--port", "128"}, "--port takes a port from 0 to 127, not 128"},
        {{"--sheets", "many"}, "--sheets takes a number of sheets up to 100000, not many"},
        {{"--sheets", "--full-speed"}, "--sheets needs a value"},
        {{"--display-png"}, "--display-png needs a value"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.message);
        const Outcome outcome = tovex::test::RunProgram("ScannerDevice", entry.arguments);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.errors.starts_with(std::string("ScannerDevice: ") + entry.message))
            << outcome.errors;
        EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
    }
}

// A runtime folder other users may write to is refused with one line, not an abort.
TEST_F(ScannerDeviceProgram, ARuntimeFolderThatIsNotPrivateGivesOneLine) {
    const std::filesystem::path shared = Scratch() / "shared-runtime";
    std::filesystem::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    SetEnvironment("TOVEX_RUNTIME_DIR", shared.string());
    const Outcome outcome = tovex::test::RunProgram("ScannerDevice", {});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.starts_with("ScannerDevice: ")) << outcome.errors;
    EXPECT_NE(outcome.errors.find("not a private folder"), std::string::npos) << outcome.errors;
    EXPECT_EQ(outcome.errors.find('\n'), outcome.errors.size() - 1) << outcome.errors;
}

}  // namespace
