// tovexscan on the maker's driver through the virtual scanner on the simulated scanner
// (ScannerDevice), driven from outside with scannerctl: an open business-card chute makes the
// page size the business card (its whole name, the length asked first included) and a closed
// one the size it was again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HelperProcess.h"
#include "support/TemporaryMachine.h"

namespace {

using tovex::test::ProgramRun;
using tovex::test::RunProgram;

class ModelPanelProgram : public tovex::test::MachineTest {
protected:
    void SetUp() override {
        tovex::test::MachineTest::SetUp();
        const ProgramRun installed = RunProgram("tovexinstall", {});
        ASSERT_EQ(installed.exitCode, 0) << installed.errors;
    }
    static ProgramRun Scan(const std::vector<std::string>& words) {
        std::vector<std::string> arguments = {"--driver",     "Tovex.pxn",    "--model",
                                              "Varkon Tovex", "--connection", "STI - 0000"};
        arguments.insert(arguments.end(), words.begin(), words.end());
        return RunProgram("tovexscan", arguments);
    }
    static void Control(const std::vector<std::string>& words, const std::string& answer) {
        const ProgramRun run = RunProgram("scannerctl", words);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.output, answer + "\n");
    }
};

TEST_F(ModelPanelProgram, TheChuteSwitchesThePageSize) {
    tovex::test::HelperProcess scanner("ScannerDevice", {});
    ASSERT_EQ(scanner.ReadLine(), "ScannerDevice: \\\\.\\usbscan0 ready");
    const ProgramRun before = Scan({"get", "PageSize"});
    ASSERT_EQ(before.exitCode, 0) << before.errors;
    Control({"chute", "open"}, "chute open");
    const ProgramRun open = Scan({"get", "PageSize"});
    EXPECT_EQ(open.exitCode, 0) << open.errors;
    EXPECT_EQ(open.output, "PageSize = \"Business Card (Europe and US) - 51 x 89 mm\"\n");
    Control({"chute", "close"}, "chute close");
    const ProgramRun closed = Scan({"get", "PageSize"});
    EXPECT_EQ(closed.exitCode, 0) << closed.errors;
    EXPECT_EQ(closed.output, before.output);
    EXPECT_NE(closed.output, open.output);
    scanner.CloseInput();
    scanner.Kill();
    scanner.Wait();
}

}  // namespace
