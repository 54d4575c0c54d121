// stidevices run as a user runs it: --help prints its usage, any other argument is a usage
// error, a machine without the install step is named as such, and an installed machine with no
// scanner served lists none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"
#include "tovex/root.h"

namespace {

class StiDevicesProgram : public tovex::test::MachineTest {};

TEST_F(StiDevicesProgram, ArgumentsAndAMachineNotInstalled) {
    const tovex::test::ProgramRun help = tovex::test::RunProgram("stidevices", {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.output.starts_with("usage: stidevices\n")) << help.output;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"junk"}, {"--help", "junk"}, {"--list"}}) {
        const tovex::test::ProgramRun run = tovex::test::RunProgram("stidevices", arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.front();
        EXPECT_NE(run.errors.find("stidevices: takes no arguments"), std::string::npos)
            << run.errors;
        EXPECT_EQ(run.output, "");
    }
    const tovex::test::ProgramRun bare = tovex::test::RunProgram("stidevices", {});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_EQ(bare.errors, "stidevices: the machine in " + tovex::platform::RootFolder().string() +
                               " is not installed: run tovexinstall first\n");
    ASSERT_EQ(tovex::test::RunProgram("tovexinstall", {}).exitCode, 0);
    const tovex::test::ProgramRun installed = tovex::test::RunProgram("stidevices", {});
    EXPECT_EQ(installed.exitCode, 0) << installed.errors;
    EXPECT_EQ(installed.output, "no still-image device\n");
}

}  // namespace
