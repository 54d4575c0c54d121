// vstool against the installed library: a forwarded INQUIRY reaches the program's read
// call-back and its answer comes back, a refused record gives 0, and --trace switches the
// library's trace log on and names its file.
#include <gtest/gtest.h>

#include <string>

#include "Installer.h"
#include "TraceFiles.h"
#include "support/BuildFolder.h"
#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

using tovex::test::MachineTest;
using tovex::test::RunProgram;

class Vstool : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        const auto report = tovex::installer::Install(tovex::test::BuildFolder());
        ASSERT_TRUE(report.error.empty()) << report.error;
    }
};

TEST_F(Vstool, ForwardsAnInquiryToItsCallBackAndPrintsTheAnswer) {
    const auto run = RunProgram("vstool", {"exec", "--read", "36", "120000002400"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("library: C:\\Program Files\\Varkon Electronics\\Tovex\\"
                              "QorVSTarsin.dll"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("SetDriverInformationEx: 1"), std::string::npos);
    EXPECT_NE(run.output.find("read call-back: command 12 00 00 00 24 00, 36 bytes"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("result: 0, success"), std::string::npos);
    EXPECT_NE(run.output.find("data: 06 00 02 02 1F 00 00 00 56 41 52 4B 4F 4E"),
              std::string::npos);
    EXPECT_NE(run.output.find("valid 1, response code 0x70, sense key 0"), std::string::npos);
}

TEST_F(Vstool, ShowsARefusedRecordAndTheTrace) {
    const auto refused =
        RunProgram("vstool", {"--transfer", "0", "exec", "--read", "8", "28008E000000000008 00"});
    ASSERT_EQ(refused.exitCode, 0) << refused.errors;
    EXPECT_NE(refused.output.find("SetDriverInformationEx: 0 (record refused)"), std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("error call-back: -1"), std::string::npos);
    EXPECT_NE(refused.output.find("result: -1, no call-back registered or command not served"),
              std::string::npos);

    const auto traced = RunProgram("vstool", {"--trace", "exec", "--none", "000000000000"});
    ASSERT_EQ(traced.exitCode, 0) << traced.errors;
    const std::string path = qorvs_test::TempFolder() + "QorVSTarsin.log";
    EXPECT_NE(traced.output.find("trace: " + path), std::string::npos) << traced.output;
    const std::string trace = qorvs_test::ReadMachineFile(path);
    EXPECT_NE(trace.find("CreateVirtualScan() start"), std::string::npos);
    EXPECT_NE(trace.find("OnCommand(driver in): TestUnitReady   00 00 00 00 00 00"),
              std::string::npos);

    EXPECT_EQ(RunProgram("vstool", {"exec"}).exitCode, 2);
    EXPECT_EQ(RunProgram("vstool", {"exec", "12XY"}).exitCode, 2);
    EXPECT_EQ(
        RunProgram("vstool", {"--library", "C:\\nowhere\\QorVSTarsin.dll", "exec", "00"}).exitCode,
        1);
}
